// Which teammate sent an outbound message, and how consecutive bubbles group.
import type { SmsMessage } from './types';

export function senderKey(m: SmsMessage): string {
  return m.direction === 'inbound' ? 'inbound' : `outbound:${m.sentBy?.id ?? 'null'}`;
}

export function shouldShowStaffAttribution(o: { message: SmsMessage; isFirstInGroup: boolean; currentUserId: string | null }): boolean {
  const id = o.message.sentBy?.id;
  return o.message.direction === 'outbound' && o.isFirstInGroup && !!id && id !== o.currentUserId;
}

export function deriveAttributionFirstName(m: SmsMessage): string | null {
  const first = m.sentBy?.firstName?.trim();
  if (first) return first;
  const user = m.userName?.trim();
  if (user) return user.split(/\s+/)[0];
  return null;
}

export function deriveAttributionInitial(m: SmsMessage): string {
  const pick = (s: string | null | undefined) => (s ? Array.from(s)[0] : undefined);
  return pick(m.userAvatar ?? '') ?? pick(m.sentBy?.firstName ?? '') ?? pick(m.userName?.trim() ?? '') ?? '?';
}

/** First/last-of-group flags over the message list. */
export function groupFlags(messages: SmsMessage[]): Map<string, { first: boolean; last: boolean }> {
  const out = new Map<string, { first: boolean; last: boolean }>();
  messages.forEach((m, i) => {
    const k = senderKey(m);
    out.set(m.id, {
      first: i === 0 || senderKey(messages[i - 1]) !== k,
      last: i === messages.length - 1 || senderKey(messages[i + 1]) !== k,
    });
  });
  return out;
}
