// Pure changes of the cached conversation lists and threads. A patch records exactly what it
// changed so a failed write can put back only that, never a change made by another write meanwhile.
import type { InfiniteData } from '@tanstack/react-query';

import type { Conversation, ConversationPage, MessageStatus, SmsMessage } from './types';

export type ListData = InfiniteData<Conversation[], unknown>;
export type ThreadData = InfiniteData<ConversationPage, unknown>;

const hasPages = (d: unknown): d is { pages: unknown[]; pageParams: unknown[] } =>
  !!d && typeof d === 'object' && Array.isArray((d as { pages?: unknown }).pages);

/** What one row looked like before a patch, and what the patch set. */
export interface RowChange {
  id: string;
  before: Partial<Conversation>;
  after: Partial<Conversation>;
}

/** A removed row and where it stood, so it can be put back in place. */
export interface RowRemoval {
  page: number;
  index: number;
  row: Conversation;
}

export function patchListRows(
  data: ListData | undefined,
  matches: (row: Conversation) => boolean,
  change: (row: Conversation) => Partial<Conversation>,
): { data: ListData | undefined; changes: RowChange[] } {
  if (!hasPages(data)) return { data, changes: [] };
  const changes: RowChange[] = [];
  const pages = data.pages.map((page) =>
    Array.isArray(page)
      ? page.map((row) => {
          if (!row || !matches(row)) return row;
          const after = change(row);
          const before: Partial<Conversation> = {};
          for (const k of Object.keys(after) as (keyof Conversation)[]) (before as Record<string, unknown>)[k] = row[k];
          changes.push({ id: row.id, before, after });
          return { ...row, ...after };
        })
      : page,
  );
  return { data: { ...data, pages }, changes };
}

const sameValue = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Puts back the fields a patch set, on rows where they still hold what the patch set. */
export function revertListRows(data: ListData | undefined, changes: RowChange[]): ListData | undefined {
  if (!hasPages(data) || changes.length === 0) return data;
  const byId = new Map<string, RowChange>();
  for (const c of changes) if (!byId.has(c.id)) byId.set(c.id, c);
  const pages = data.pages.map((page) =>
    Array.isArray(page)
      ? page.map((row) => {
          const c = row && byId.get(row.id);
          if (!c) return row;
          const restored: Record<string, unknown> = { ...row };
          for (const [k, v] of Object.entries(c.after)) {
            if (sameValue((row as unknown as Record<string, unknown>)[k], v)) restored[k] = (c.before as Record<string, unknown>)[k];
          }
          return restored as unknown as Conversation;
        })
      : page,
  );
  return { ...data, pages };
}

export function removeListRows(data: ListData | undefined, id: string): { data: ListData | undefined; removed: RowRemoval[] } {
  if (!hasPages(data)) return { data, removed: [] };
  const removed: RowRemoval[] = [];
  const pages = data.pages.map((page, p) => {
    if (!Array.isArray(page)) return page;
    return page.filter((row, index) => {
      if (row?.id !== id) return true;
      removed.push({ page: p, index, row });
      return false;
    });
  });
  return { data: { ...data, pages }, removed };
}

export function restoreListRows(data: ListData | undefined, removed: RowRemoval[]): ListData | undefined {
  if (!hasPages(data) || removed.length === 0) return data;
  const pages = data.pages.map((page) => (Array.isArray(page) ? [...page] : page));
  for (const r of [...removed].sort((a, b) => a.page - b.page || a.index - b.index)) {
    const page = pages[r.page];
    if (!Array.isArray(page) || page.some((row) => row?.id === r.row.id)) continue;
    page.splice(Math.min(r.index, page.length), 0, r.row);
  }
  return { ...data, pages };
}

// ---------------------------------------------------------------------------
// Threads

export function appendToThread(data: ThreadData | undefined, message: SmsMessage): ThreadData | undefined {
  if (!hasPages(data) || data.pages.length === 0) return data;
  const last = data.pages.length - 1;
  const pages = data.pages.map((page, i) => (i === last ? { ...page, messages: [...(page.messages ?? []), message] } : page));
  return { ...data, pages };
}

export function mapThreadMessages(
  data: ThreadData | undefined,
  fn: (m: SmsMessage) => SmsMessage | null,
): { data: ThreadData | undefined; touched: boolean } {
  if (!hasPages(data)) return { data, touched: false };
  let touched = false;
  const pages = data.pages.map((page) => {
    if (!Array.isArray(page?.messages)) return page;
    const messages: SmsMessage[] = [];
    for (const m of page.messages) {
      const next = fn(m);
      if (next !== m) touched = true;
      if (next) messages.push(next);
    }
    return { ...page, messages };
  });
  return { data: touched ? { ...data, pages } : data, touched };
}

export function markSendFailed(data: ThreadData | undefined, optimisticId: string, unconfirmed: boolean): ThreadData | undefined {
  return mapThreadMessages(data, (m) =>
    m.id === optimisticId ? { ...m, status: 'failed', ...(unconfirmed ? { sendOutcomeUnconfirmed: true } : {}) } : m,
  ).data;
}

export function removeFromThread(data: ThreadData | undefined, messageId: string): ThreadData | undefined {
  return mapThreadMessages(data, (m) => (m.id === messageId ? null : m)).data;
}

/** A delivery-status change in place; `found` is false when the message is not cached. */
export function patchMessageStatus(
  data: ThreadData | undefined,
  messageId: string,
  status: MessageStatus,
  errorCode?: string,
): { data: ThreadData | undefined; found: boolean } {
  const { data: next, touched } = mapThreadMessages(data, (m) =>
    String(m.id) === String(messageId) ? { ...m, status, ...(errorCode !== undefined ? { error_code: errorCode } : {}) } : m,
  );
  return { data: next, found: touched };
}

export function flipThreadStar(data: ThreadData | undefined): ThreadData | undefined {
  if (!hasPages(data) || data.pages.length === 0) return data;
  const first = data.pages[0];
  if (typeof first?.conversation?.isStarred !== 'boolean') return data;
  const pages = [{ ...first, conversation: { ...first.conversation, isStarred: !first.conversation.isStarred } }, ...data.pages.slice(1)];
  return { ...data, pages };
}

/**
 * The thread cut back to its newest page, for a reader who came back to the newest message: the
 * older pages load again when paged back to. Messages the client added on its way (optimistic or
 * failed sends, which live on the last page) move onto the kept page.
 */
export function keepNewestPage(data: ThreadData | undefined, isClientOnly: (m: SmsMessage) => boolean): ThreadData | undefined {
  if (!hasPages(data) || data.pages.length <= 1) return data;
  const carried = data.pages.slice(1).flatMap((p) => (Array.isArray(p?.messages) ? p.messages.filter(isClientOnly) : []));
  const first = data.pages[0];
  const pages = [carried.length ? { ...first, messages: [...(first.messages ?? []), ...carried] } : first];
  return { pages, pageParams: data.pageParams.slice(0, 1) };
}
