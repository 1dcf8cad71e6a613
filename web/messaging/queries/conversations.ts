// The conversation list and the business numbers: queries, and the row actions with their
// optimistic patches and rollbacks.
import {
  useInfiniteQuery,
  useMutation,
  useQuery,
  useQueryClient,
  type QueryClient,
  type QueryFunctionContext,
  type QueryKey,
} from '@tanstack/react-query';

import { messagingApi } from '../api';
import {
  flipThreadStar,
  patchListRows,
  removeListRows,
  restoreListRows,
  revertListRows,
  type ListData,
  type RowChange,
  type RowRemoval,
  type ThreadData,
} from '../cachePatches';
import { CONVERSATION_PAGE_SIZE, nextConversationCursor } from '../cursors';
import { usePreferences, useSocket } from '../frame';
import type { Conversation, ConversationCursor, ConversationFilters } from '../types';
import { fetchPageOf, type PageShape } from './headRefresh';
import { LIST_POLL_MS, smsKeys } from './keys';
import { sharePagedRows } from './sharePages';

export function usePhoneAccess() {
  return useQuery({ queryKey: smsKeys.phoneAccess, queryFn: ({ signal }) => messagingApi.getPhoneAccess(signal), staleTime: 300000 });
}

const LIST_PAGES: PageShape<Conversation[], Conversation> = {
  size: CONVERSATION_PAGE_SIZE,
  rowsOf: (page) => (Array.isArray(page) ? page.filter(Boolean) : []),
  idOf: (row) => String(row.id),
  hasNext: (page) => nextConversationCursor(page) !== undefined,
  build: (rows) => rows,
};

/** A list's rows kept by id across its answers: a moved conversation leaves the others as they were. */
export const shareConversationPages = sharePagedRows<Conversation[], Conversation>({
  idOf: (row) => String(row.id),
  rowsOf: (page) => (Array.isArray(page) ? page : null),
  restOf: () => null,
  join: (_rest, rows) => rows,
});

/** The paged conversation list of `filters`: its key, pages and cursor (the hook adds its polling). */
export function conversationListQuery(filters: ConversationFilters) {
  return {
    queryKey: smsKeys.list(filters),
    queryFn: (ctx: QueryFunctionContext<QueryKey, ConversationCursor | undefined>) =>
      fetchPageOf(ctx, LIST_PAGES, (signal) =>
        messagingApi.getConversations({ ...filters, compositeCursor: ctx.pageParam, limit: CONVERSATION_PAGE_SIZE }, signal),
      ),
    initialPageParam: undefined as ConversationCursor | undefined,
    getNextPageParam: (last: Conversation[]) => nextConversationCursor(last),
    structuralSharing: shareConversationPages,
  };
}

export function useConversations(filters: ConversationFilters = {}) {
  const { isConnected } = useSocket();
  return useInfiniteQuery({
    ...conversationListQuery(filters),
    refetchInterval: isConnected ? false : LIST_POLL_MS,
    refetchIntervalInBackground: false,
  });
}

// Each page's sum, kept with the page: a refresh keeps the pages it did not change (the same
// objects), so the badge adds up a few hundred sums instead of walking every loaded row.
const pageUnread = new WeakMap<Conversation[], number>();
function unreadOfPage(page: Conversation[] | undefined): number {
  if (!Array.isArray(page)) return 0;
  let n = pageUnread.get(page);
  if (n === undefined) {
    n = 0;
    for (const row of page) n += typeof row?.unreadCount === 'number' && row.unreadCount > 0 ? row.unreadCount : 0;
    pageUnread.set(page, n);
  }
  return n;
}

/** The unread counts over a list's loaded pages. */
export function unreadOverPages(pages: readonly (Conversation[] | undefined)[] | undefined): number {
  let n = 0;
  for (const page of pages ?? []) n += unreadOfPage(page);
  return n;
}

/** The Messages badge: unread counts over the unfiltered list's loaded pages. */
export function useConversationsUnread(): number {
  return unreadOverPages(useConversations({}).data?.pages);
}

// ---------------------------------------------------------------------------
// Optimistic list patches

interface ListPatchContext {
  changes: [QueryKey, RowChange[]][];
  removals: [QueryKey, RowRemoval[]][];
}

async function patchAllLists(
  qc: QueryClient,
  matches: (row: Conversation) => boolean,
  change: ((row: Conversation) => Partial<Conversation>) | 'remove',
): Promise<ListPatchContext> {
  await qc.cancelQueries({ queryKey: smsKeys.lists });
  const ctx: ListPatchContext = { changes: [], removals: [] };
  for (const [key, data] of qc.getQueriesData<ListData>({ queryKey: smsKeys.lists })) {
    if (change === 'remove') {
      let next = data;
      const removed: RowRemoval[] = [];
      // a row id appears once per list; `matches` is an id test for removal
      const ids = new Set<string>();
      for (const page of data?.pages ?? []) for (const row of page ?? []) if (row && matches(row)) ids.add(row.id);
      for (const id of ids) {
        const r = removeListRows(next, id);
        next = r.data;
        removed.push(...r.removed);
      }
      if (removed.length) {
        qc.setQueryData(key, next);
        ctx.removals.push([key, removed]);
      }
    } else {
      const r = patchListRows(data, matches, change);
      if (r.changes.length) {
        qc.setQueryData(key, r.data);
        ctx.changes.push([key, r.changes]);
      }
    }
  }
  return ctx;
}

function revertAllLists(qc: QueryClient, ctx: ListPatchContext | undefined): void {
  if (!ctx) return;
  for (const [key, changes] of ctx.changes) qc.setQueryData<ListData>(key, (d) => revertListRows(d, changes));
  for (const [key, removed] of ctx.removals) qc.setQueryData<ListData>(key, (d) => restoreListRows(d, removed));
}

const invalidateLists = (qc: QueryClient) => qc.invalidateQueries({ queryKey: smsKeys.lists });

function useListPatchMutation<V>(opts: {
  request: (v: V) => Promise<unknown>;
  matches: (v: V) => (row: Conversation) => boolean;
  change: (v: V) => ((row: Conversation) => Partial<Conversation>) | 'remove';
  errorMessage?: string;
}) {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: opts.request,
    meta: opts.errorMessage ? { errorMessage: opts.errorMessage } : undefined,
    onMutate: (v: V) => patchAllLists(qc, opts.matches(v), opts.change(v)),
    onError: (_e, _v, ctx) => revertAllLists(qc, ctx),
    onSettled: () => invalidateLists(qc),
  });
}

const byId = (id: string) => (row: Conversation) => row.id === id;

export function useArchiveConversation() {
  return useListPatchMutation<{ conversationId: string; archived: boolean }>({
    request: (v) => messagingApi.setConversationArchived(v.conversationId, v.archived),
    matches: (v) => byId(v.conversationId),
    change: (v) => () => ({ isArchived: v.archived }),
  });
}

export function useSpamConversation() {
  return useListPatchMutation<{ conversationId: string; spam: boolean }>({
    request: (v) => messagingApi.setConversationSpam(v.conversationId, v.spam),
    matches: (v) => byId(v.conversationId),
    change: (v) => () => ({ isSpam: v.spam }),
  });
}

export function useMuteConversation() {
  return useListPatchMutation<{ conversationId: string; muted: boolean }>({
    request: (v) => messagingApi.setConversationMuted(v.conversationId, v.muted),
    matches: (v) => byId(v.conversationId),
    change: (v) => () => ({ isMuted: v.muted }),
    errorMessage: "Couldn't mute — try again",
  });
}

export function useMarkAsUnread() {
  return useListPatchMutation<string>({
    request: (id) => messagingApi.markAsUnread(id),
    matches: (id) => byId(id),
    change: () => (row) => ({ unreadCount: Math.max(typeof row.unreadCount === 'number' ? row.unreadCount : 0, 1) }),
    errorMessage: "Couldn't mark as unread — try again",
  });
}

export function useDeleteConversation() {
  return useListPatchMutation<string>({
    request: (id) => messagingApi.deleteConversation(id),
    matches: (id) => byId(id),
    change: () => 'remove',
    errorMessage: "Couldn't delete — try again",
  });
}

export function useUpdateConversationTags() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (v: { conversationId: string; tags: string[] }) => messagingApi.setConversationTags(v.conversationId, v.tags),
    meta: { suppressGlobalError: true },
    onMutate: (v) => patchAllLists(qc, byId(v.conversationId), () => ({ tags: v.tags })),
    onError: (_e, _v, ctx) => revertAllLists(qc, ctx),
    onSuccess: (_d, v) => {
      void invalidateLists(qc);
      void qc.invalidateQueries({ queryKey: smsKeys.thread(v.conversationId) });
    },
  });
}

export function useToggleStar() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => messagingApi.toggleStar(id),
    meta: { errorMessage: "Couldn't star — try again" },
    onMutate: async (id) => {
      await qc.cancelQueries({ queryKey: smsKeys.thread(id) });
      const before = qc.getQueryData<ThreadData>(smsKeys.thread(id));
      const flipped = flipThreadStar(before);
      if (flipped !== before) qc.setQueryData(smsKeys.thread(id), flipped);
      const lists = await patchAllLists(qc, byId(id), (row) => ({ isStarred: !row.isStarred }));
      return { lists, threadFlipped: flipped !== before };
    },
    onError: (_e, id, ctx) => {
      revertAllLists(qc, ctx?.lists);
      if (ctx?.threadFlipped) qc.setQueryData<ThreadData>(smsKeys.thread(id), (d) => flipThreadStar(d));
    },
    onSettled: (_d, _e, id) => {
      void invalidateLists(qc);
      void qc.invalidateQueries({ queryKey: smsKeys.thread(id) });
    },
  });
}

export interface BlockVariables {
  contactId: string;
  blocked: boolean;
  contactPhone?: string | null;
}

export function blockMatcher(v: BlockVariables) {
  return (row: Conversation) =>
    row.contactRecordId === v.contactId || row.contactId === v.contactId || (!!v.contactPhone && row.contactPhone === v.contactPhone);
}

export function useBlockContact() {
  const qc = useQueryClient();
  const { setBlockedNumber, isBlocked } = usePreferences();
  return useMutation({
    mutationFn: (v: BlockVariables) => messagingApi.setContactBlocked(v.contactId, v.blocked),
    onMutate: async (v: BlockVariables) => {
      // only a preference this write changed is set back on failure
      const prefChanged = !!v.contactPhone && isBlocked(v.contactPhone) !== v.blocked;
      if (v.contactPhone) setBlockedNumber(v.contactPhone, v.blocked);
      const lists = await patchAllLists(qc, blockMatcher(v), () => ({ isBlocked: v.blocked }));
      return { lists, prefChanged };
    },
    onError: (_e, v, ctx) => {
      if (ctx?.prefChanged && v.contactPhone) setBlockedNumber(v.contactPhone, !v.blocked);
      revertAllLists(qc, ctx?.lists);
    },
    onSettled: () => {
      void invalidateLists(qc);
      void qc.invalidateQueries({ queryKey: smsKeys.threads });
    },
  });
}

export function useStartConversation() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (v: { toPhoneNumber: string; fromPhoneNumber: string }) =>
      messagingApi.startConversation(v.toPhoneNumber, v.fromPhoneNumber),
    meta: { suppressGlobalError: true },
    onSuccess: () => void invalidateLists(qc),
  });
}

export function useMarkAsRead() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => messagingApi.markAsRead(id),
    meta: { suppressGlobalError: true },
    onSuccess: () => void invalidateLists(qc),
  });
}

export function useAssignConversation() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (v: { conversationId: string; userId: string | null }) => messagingApi.assignConversation(v.conversationId, v.userId),
    meta: { suppressGlobalError: true },
    onSuccess: (_d, v) => {
      void invalidateLists(qc);
      void qc.invalidateQueries({ queryKey: smsKeys.thread(v.conversationId) });
    },
  });
}

export function useClaimConversation() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => messagingApi.claimConversation(id),
    meta: { suppressGlobalError: true },
    onSuccess: (_d, id) => {
      void invalidateLists(qc);
      void qc.invalidateQueries({ queryKey: smsKeys.thread(id) });
    },
  });
}
