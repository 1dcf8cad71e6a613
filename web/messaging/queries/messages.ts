// One conversation's pages, its search and delivery events, and the send with its optimistic copy.
import { useInfiniteQuery, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';

import { messagingApi } from '../api';
import { appendToThread, markSendFailed, type ThreadData } from '../cachePatches';
import { MESSAGE_PAGE_SIZE, olderMessagesCursor } from '../cursors';
import { isRequestTimeout, useSocket } from '../frame';
import { IN_PROGRESS_REFETCH_MS, isIdempotencyInProgress } from '../idempotency';
import { buildOptimisticMessage, isOptimisticId, nextOptimisticTime, optimisticId, type SendMessageVariables } from '../optimistic';
import type { MessagePageCursor, SendOutcome } from '../types';
import { THREAD_POLL_MS, smsKeys } from './keys';

export function useConversationMessages(conversationId: string | null, { focused = true }: { focused?: boolean } = {}) {
  const { isConnected } = useSocket();
  return useInfiniteQuery({
    queryKey: smsKeys.thread(conversationId ?? ''),
    queryFn: ({ pageParam }) =>
      messagingApi.getConversationMessages(conversationId!, { before: pageParam, limit: MESSAGE_PAGE_SIZE }),
    initialPageParam: undefined as MessagePageCursor | undefined,
    getNextPageParam: (last) => olderMessagesCursor(last),
    enabled: !!conversationId,
    refetchInterval: focused && !isConnected ? THREAD_POLL_MS : false,
    refetchIntervalInBackground: false,
  });
}

export function useConversationSearch(conversationId: string | null, text: string) {
  const q = text.trim();
  return useQuery({
    queryKey: smsKeys.search(conversationId ?? '', q),
    queryFn: () => messagingApi.getConversationMessages(conversationId!, { q, limit: 100 }),
    enabled: !!conversationId && q.length >= 2,
    staleTime: 15000,
  });
}

export function useMessageEvents(conversationId: string | null, messageId: string | null) {
  return useQuery({
    queryKey: smsKeys.events(conversationId ?? '', messageId ?? ''),
    queryFn: () => messagingApi.getMessageEvents(conversationId!, messageId!),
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
      qc.setQueryData<ThreadData>(smsKeys.thread(v.conversationId), (d) =>
        markSendFailed(d, optimisticId(ctx.t), isRequestTimeout(error)),
      );
    },
  });
}
