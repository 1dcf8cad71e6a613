// The messages a conversation shows out of its loaded pages, and the newest text that came in.
import { parseSmsDate } from '../../dates';
import { isOptimisticId } from '../../optimistic';
import type { ConversationPage, SmsMessage } from '../../types';

/** Every loaded page's messages in page order, each once (pages fetched at different times can overlap). */
export function threadMessages(pages: (ConversationPage | undefined)[] | undefined): SmsMessage[] {
  const seen = new Set<string>();
  const out: SmsMessage[] = [];
  for (const page of pages ?? []) {
    for (const m of Array.isArray(page?.messages) ? page.messages : []) {
      const id = String(m?.id);
      if (!m || seen.has(id)) continue;
      seen.add(id);
      out.push(m);
    }
  }
  return out;
}

/** The id of the newest message from the contact the service holds, or null when there is none. */
export function newestInboundId(messages: SmsMessage[]): string | null {
  let best: { id: string; t: number } | null = null;
  for (const m of messages) {
    if (m.direction !== 'inbound' || isOptimisticId(String(m.id))) continue;
    const t = parseSmsDate(m.createdAt)?.getTime() ?? -Infinity;
    if (!best || t > best.t) best = { id: String(m.id), t };
  }
  return best?.id ?? null;
}
