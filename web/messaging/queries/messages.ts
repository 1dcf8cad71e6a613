// One conversation's pages, its search and delivery events, and the send with its optimistic copy.
import {
  useInfiniteQuery,
  useMutation,
  useQuery,
  useQueryClient,
  type InfiniteQueryObserverResult,
  type QueryClient,
  type QueryFunctionContext,
  type QueryKey,
} from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';

import { messagingApi } from '../api';
import { appendToThread, keepNewestPage, markSendFailed, type ThreadData } from '../cachePatches';
import { MESSAGE_PAGE_SIZE, olderMessagesCursor } from '../cursors';
import { isRequestTimeout, useSocket } from '../frame';
import { IN_PROGRESS_REFETCH_MS, isIdempotencyInProgress } from '../idempotency';
import { buildOptimisticMessage, isOptimisticId, nextOptimisticTime, optimisticId, type SendMessageVariables } from '../optimistic';
import type { ConversationPage, MessagePageCursor, SendOutcome, SmsMessage } from '../types';
import { fetchPageOf, type PageShape } from './headRefresh';
import { THREAD_POLL_MS, smsKeys } from './keys';
import { sharePagedRows } from './sharePages';

const THREAD_PAGES: PageShape<ConversationPage, SmsMessage> = {
  size: MESSAGE_PAGE_SIZE,
  rowsOf: (page) => (Array.isArray(page?.messages) ? page.messages.filter(Boolean) : []),
  idOf: (m) => String(m.id),
  clientOnly: (m) => isOptimisticId(String(m.id)),
  hasNext: (page) => olderMessagesCursor(page) !== undefined,
  build: (messages, head) => ({ ...head, messages }),
};

/** A thread's messages kept by id across its answers: a new message leaves the others as they were. */
export const shareThreadPages = sharePagedRows<ConversationPage, SmsMessage>({
  idOf: (m) => String(m.id),
  rowsOf: (page) => (Array.isArray(page?.messages) ? page.messages : null),
  restOf: (page) => {
    const { messages: _messages, ...rest } = page;
    return rest;
  },
  join: (rest, messages) => ({ ...(rest as Omit<ConversationPage, 'messages'>), messages }),
});

/** One conversation's pages, newest first: its key, pages and cursor (the hook adds its polling). */
export function threadQuery(conversationId: string | null) {
  return {
    queryKey: smsKeys.thread(conversationId ?? ''),
    queryFn: (ctx: QueryFunctionContext<QueryKey, MessagePageCursor | undefined>) =>
      fetchPageOf(ctx, THREAD_PAGES, (signal) =>
        messagingApi.getConversationMessages(conversationId!, { before: ctx.pageParam, limit: MESSAGE_PAGE_SIZE }, signal),
      ),
    initialPageParam: undefined as MessagePageCursor | undefined,
    getNextPageParam: (last: ConversationPage) => olderMessagesCursor(last),
    structuralSharing: shareThreadPages,
    enabled: !!conversationId,
  };
}

/**
 * Starts a thread's read as the conversation is pressed: its answer is on its way while the
 * screen is drawn, instead of after. The screen's query finds it running (or its answer fresh);
 * a thread already fresh in the cache is not read again.
 */
export function startThreadRead(qc: QueryClient, conversationId: string): void {
  void qc.prefetchInfiniteQuery(threadQuery(conversationId));
}

export function useConversationMessages(conversationId: string | null, { focused = true }: { focused?: boolean } = {}) {
  const { isConnected } = useSocket();
  return useInfiniteQuery({
    ...threadQuery(conversationId),
    refetchInterval: focused && !isConnected ? THREAD_POLL_MS : false,
    refetchIntervalInBackground: false,
  });
}

/** How many times one ask for the older page waits out a refresh before it gives way. */
const OLDER_PAGE_TRIES = 5;

interface PagedThread {
  data: ThreadData | undefined;
  hasNextPage: boolean;
  isFetchingNextPage: boolean;
  fetchNextPage: (o?: { cancelRefetch?: boolean }) => Promise<InfiniteQueryObserverResult<ThreadData>>;
}

/**
 * The ask for a thread's older page. A refresh under way (a text that came in) lands first, as the
 * page's fetch would cancel it and the text would not show; a page's fetch that a refresh cancelled
 * is asked for again once that refresh is done, so a reader at the top of a busy thread still gets
 * the older page. `loadingOlder` holds from the ask until the page is in (or the ask gave way).
 */
export function useOlderMessages(thread: PagedThread): { loadOlder: () => void; loadingOlder: boolean } {
  // read while drawing, so that a change of any of them draws the caller again
  const { data, hasNextPage, isFetchingNextPage, fetchNextPage } = thread;
  const latest = useRef<PagedThread>(thread);
  latest.current = { data, hasNextPage, isFetchingNextPage, fetchNextPage };
  const asking = useRef(false);
  const mounted = useRef(true);
  const [waiting, setWaiting] = useState(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const loadOlder = useCallback(() => {
    if (asking.current || !latest.current.hasNextPage) return;
    asking.current = true;
    setWaiting(true);
    void (async () => {
      try {
        const start = pagesIn(latest.current.data);
        for (let i = 0; i < OLDER_PAGE_TRIES; i++) {
          const r = await latest.current.fetchNextPage({ cancelRefetch: false });
          // the page came, or cannot: else a refresh landed in its stead, and it is asked for again
          if (r.isFetchNextPageError || !r.hasNextPage || pagesIn(r.data) > start) return;
        }
      } finally {
        asking.current = false;
        if (mounted.current) setWaiting(false);
      }
    })();
  }, []);
  return { loadOlder, loadingOlder: waiting || isFetchingNextPage };
}

const pagesIn = (d: ThreadData | undefined) => d?.pages?.length ?? 0;

/**
 * Drops a thread's older pages once the reader is back at the newest message, unless a fetch of it
 * is under way (its answer would land on the cut thread).
 */
export function useKeepNewestPage(conversationId: string | null): () => void {
  const qc = useQueryClient();
  return useCallback(() => {
    if (!conversationId) return;
    const key = smsKeys.thread(conversationId);
    const state = qc.getQueryState<ThreadData>(key);
    if (!state || state.fetchStatus !== 'idle' || (state.data?.pages?.length ?? 0) <= 1) return;
    qc.setQueryData<ThreadData>(key, (d) => keepNewestPage(d, (m) => isOptimisticId(String(m.id))));
  }, [qc, conversationId]);
}

export function useConversationSearch(conversationId: string | null, text: string) {
  const q = text.trim();
  return useQuery({
    queryKey: smsKeys.search(conversationId ?? '', q),
    queryFn: ({ signal }) => messagingApi.getConversationMessages(conversationId!, { q, limit: 100 }, signal),
    enabled: !!conversationId && q.length >= 2,
    staleTime: 15000,
  });
}

export function useMessageEvents(conversationId: string | null, messageId: string | null) {
  return useQuery({
    queryKey: smsKeys.events(conversationId ?? '', messageId ?? ''),
    queryFn: ({ signal }) => messagingApi.getMessageEvents(conversationId!, messageId!, signal),
    enabled: !!conversationId && !!messageId && !isOptimisticId(messageId),
    staleTime: 60000,
  });
}

export function useSendMessage() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: async (v: SendMessageVariables): Promise<SendOutcome> => {
      try {
        await messagingApi.sendMessage(
          v.conversationId,
          { body: v.body, media: v.media, isInternalNote: v.isInternalNote, mentions: v.mentions },
          v.idempotencyKey,
        );
        return { inProgress: false };
      } catch (error) {
        if (isIdempotencyInProgress(error)) return { inProgress: true };
        throw error;
      }
    },
    meta: { suppressGlobalError: true },
    onMutate: async (v) => {
      const key = smsKeys.thread(v.conversationId);
      await qc.cancelQueries({ queryKey: key });
      const thread = qc.getQueryData<ThreadData>(key);
      const t = nextOptimisticTime();
      const firstPage = thread?.pages?.[0]?.messages;
      const template = Array.isArray(firstPage) ? firstPage[firstPage.length - 1] : null;
      if (thread) qc.setQueryData(key, appendToThread(thread, buildOptimisticMessage(v, t, template)));
      return { t };
    },
    onSuccess: (outcome, v) => {
      const refresh = () => {
        void qc.invalidateQueries({ queryKey: smsKeys.thread(v.conversationId) });
        void qc.invalidateQueries({ queryKey: smsKeys.lists });
      };
      if (outcome.inProgress) setTimeout(refresh, IN_PROGRESS_REFETCH_MS);
      else refresh();
    },
    onError: (error, v, ctx) => {
      if (!ctx) return;
      qc.setQueryData<ThreadData>(smsKeys.thread(v.conversationId), (d) => markSendFailed(d, optimisticId(ctx.t), isRequestTimeout(error)));
    },
  });
}
