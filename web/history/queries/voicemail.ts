// Voicemail REST calls and the cached list with its optimistic read and delete writes.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useRef, useState } from 'react';

import { OrvikApiError, request } from '../../session/request';
import { requireHttpAddress } from '../openAddress';
import {
  patchVoicemailRead,
  pinFailureMessage,
  removeVoicemail,
  unreadCountOf,
  voicemailListFrom,
  shareVoicemailList,
  type VoicemailList,
} from '../voicemail/rules';

export const VOICEMAIL_KEY = ['voicemail', 'list'] as const;
const BASE = '/v2/portal/vorn/voicemail';
// Ids go into the path encoded: an id with a slash or "?" must still name one message.
const messagePath = (id: string) => `${BASE}/messages/${encodeURIComponent(id)}`;

export async function listVoicemail(): Promise<VoicemailList> {
  return voicemailListFrom(await request(`${BASE}/messages`));
}

/** Asks the service to sync the box with the PBX; any failure falls back to a plain read. */
export async function syncVoicemail(): Promise<VoicemailList> {
  try {
    return voicemailListFrom(await request(`${BASE}/sync`, { method: 'POST', expectedStatuses: [404, 429] }));
  } catch {
    return listVoicemail();
  }
}

export async function getAudioUrl(id: string): Promise<string> {
  const answer = await request<{ data?: { url?: unknown } }>(`${messagePath(id)}/audio`);
  return requireHttpAddress(answer?.data?.url);
}

export async function setRead(id: string, isRead: boolean): Promise<void> {
  await request(messagePath(id), { method: 'PATCH', body: { is_read: isRead } });
}

export async function deleteVoicemail(id: string): Promise<void> {
  try {
    await request(messagePath(id), { method: 'DELETE', expectedStatuses: [404] });
  } catch (error) {
    if (error instanceof OrvikApiError && error.statusCode === 404) return; // already gone
    throw error;
  }
}

export async function setMyVoicemailPin(pin: string): Promise<void> {
  try {
    await request(`${BASE}/my-pin`, { method: 'PUT', body: { pin }, expectedStatuses: [400, 404] });
  } catch (error) {
    throw new Error(pinFailureMessage(error));
  }
}

export function useVoicemailList() {
  return useQuery({
    queryKey: VOICEMAIL_KEY,
    queryFn: listVoicemail,
    staleTime: 30000,
    retry: false,
    structuralSharing: shareVoicemailList,
  });
}

export function useVoicemail() {
  const q = useVoicemailList();
  return { ...q, messages: q.data?.messages ?? [] };
}

export function useVoicemailUnreadCount(): number {
  return unreadCountOf(useVoicemailList().data);
}

export function usePullToRefreshVoicemail() {
  const client = useQueryClient();
  const [refreshing, setRefreshing] = useState(false);
  const running = useRef(false);
  const onRefresh = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setRefreshing(true);
    try {
      const list = await syncVoicemail();
      await client.cancelQueries({ queryKey: VOICEMAIL_KEY });
      client.setQueryData(VOICEMAIL_KEY, list);
    } catch {
      // the list stays as it was
    } finally {
      running.current = false;
      setRefreshing(false);
    }
  }, [client]);
  return { refreshing, onRefresh };
}

export function useMarkVoicemailRead() {
  const client = useQueryClient();
  return useMutation({
    meta: { suppressGlobalError: true },
    mutationFn: ({ id, isRead }: { id: string; isRead: boolean }) => setRead(id, isRead),
    onMutate: async ({ id, isRead }) => {
      await client.cancelQueries({ queryKey: VOICEMAIL_KEY });
      const list = client.getQueryData<VoicemailList>(VOICEMAIL_KEY);
      const flips = !!list?.messages.some((m) => m.id === id && m.isRead !== isRead);
      client.setQueryData<VoicemailList | undefined>(VOICEMAIL_KEY, (old) => patchVoicemailRead(old, id, isRead));
      return { flips };
    },
    onError: (_e, { id, isRead }, ctx) => {
      if (ctx?.flips) client.setQueryData<VoicemailList | undefined>(VOICEMAIL_KEY, (old) => patchVoicemailRead(old, id, !isRead));
    },
    onSettled: () => client.invalidateQueries({ queryKey: VOICEMAIL_KEY }),
  });
}

export function useDeleteVoicemail() {
  const client = useQueryClient();
  return useMutation({
    meta: { errorMessage: "Couldn't delete voicemail — try again" },
    mutationFn: deleteVoicemail,
    onMutate: async (id: string) => {
      await client.cancelQueries({ queryKey: VOICEMAIL_KEY });
      const snapshot = client.getQueryData<VoicemailList>(VOICEMAIL_KEY);
      client.setQueryData<VoicemailList | undefined>(VOICEMAIL_KEY, (old) => removeVoicemail(old, id));
      return { snapshot };
    },
    onError: (_e, _id, ctx) => {
      if (ctx?.snapshot) client.setQueryData(VOICEMAIL_KEY, ctx.snapshot);
    },
    onSettled: () => client.invalidateQueries({ queryKey: VOICEMAIL_KEY }),
  });
}

/** A second delete of a message already being deleted does nothing; `before` runs first. */
export function useDeleteLatch(before: (id: string) => void) {
  const { mutateAsync } = useDeleteVoicemail();
  const inFlight = useRef(new Set<string>());
  return useCallback(
    (id: string) => {
      if (inFlight.current.has(id)) return;
      inFlight.current.add(id);
      before(id);
      mutateAsync(id)
        .catch(() => undefined) // the mutation's own alert tells the user
        .finally(() => inFlight.current.delete(id));
    },
    [before, mutateAsync],
  );
}
