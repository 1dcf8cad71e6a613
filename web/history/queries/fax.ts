// Fax REST calls, the cached list, record and document address, mark-read and sending.
import { useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useEffect } from 'react';

import { request, toWebFile, type PickedFile } from '../../session/request';
import { useSocket } from '../../session/SocketProvider';
import { isInProgress, isUnreadInbound, patchFaxReadAt, type FaxNumber, type FaxRecord } from '../fax/rules';
import { requireHttpAddress } from '../openAddress';

const BASE = '/v2/portal/vorn/fax';
const faxPath = (id: string) => `${BASE}/${encodeURIComponent(id)}`;

export interface FaxListAnswer {
  records: FaxRecord[];
}

export const FAX_LIST_KEY = ['fax', 'list'] as const;
export const faxRecordKey = (id: string | null) => ['fax', 'record', id] as const;
export const faxDocumentKey = (id: string | null) => ['fax', 'document', id] as const;
export const FAX_NUMBERS_KEY = ['fax', 'numbers'] as const;
export const FAX_MARK_READ_KEY = ['fax', 'mark-read'] as const;
const POLL_MS = 30000;
/** Changes to the list within this quiet time after one another are read back with one refetch. */
export const FAX_LIST_SETTLE_MS = 300;
/** A steady stream of changes still refetches this often. */
export const FAX_LIST_SETTLE_MAX_MS = 1000;

// The list's refetches after changes, per cache: each change marks the list stale at once and asks
// for a refetch once the changes have settled; while mark-reads run, the last of them asks. A burst
// of mark-reads and the service's fax:updated for each of them is then read back with one refetch,
// which starts after every change it covers.
const pendingRefresh = new WeakMap<QueryClient, { timer: ReturnType<typeof setTimeout>; since: number }>();
export function requestFaxListRefresh(client: QueryClient) {
  void client.invalidateQueries({ queryKey: FAX_LIST_KEY, refetchType: 'none' });
  const now = Date.now();
  const pending = pendingRefresh.get(client);
  if (pending) clearTimeout(pending.timer);
  const since = pending?.since ?? now;
  const wait = Math.max(0, Math.min(FAX_LIST_SETTLE_MS, since + FAX_LIST_SETTLE_MAX_MS - now));
  const timer = setTimeout(() => {
    pendingRefresh.delete(client);
    if (client.isMutating({ mutationKey: FAX_MARK_READ_KEY }) > 0) return; // the last mark-read asks again
    void client.invalidateQueries({ queryKey: FAX_LIST_KEY });
  }, wait);
  pendingRefresh.set(client, { timer, since });
}

export async function getFaxList(body: Record<string, unknown> = {}): Promise<FaxListAnswer> {
  const answer = await request<{ data?: { records?: unknown } }>(`${BASE}/list`, { method: 'POST', body, expectedStatuses: [403] });
  const records = answer?.data?.records;
  return { records: Array.isArray(records) ? (records as FaxRecord[]) : [] };
}

export async function getFax(id: string): Promise<FaxRecord> {
  return (await request<{ data: FaxRecord }>(faxPath(id), { expectedStatuses: [403, 404] })).data;
}

export async function getFaxDocumentUrl(id: string): Promise<string> {
  const answer = await request<{ data?: { url?: unknown } }>(`${faxPath(id)}/document-url`, { expectedStatuses: [403] });
  return requireHttpAddress(answer?.data?.url);
}

export async function markFaxRead(id: string): Promise<FaxRecord> {
  return (await request<{ data: FaxRecord }>(`${faxPath(id)}/read`, { method: 'PATCH', expectedStatuses: [403] })).data;
}

export async function getFaxNumbers(): Promise<FaxNumber[]> {
  const answer = await request<{ data?: unknown }>(`${BASE}/numbers`);
  return Array.isArray(answer?.data) ? (answer.data as FaxNumber[]) : [];
}

export async function sendFax({
  toNumber,
  fromNumberId,
  file,
}: {
  toNumber: string;
  fromNumberId: string;
  file: PickedFile;
}): Promise<FaxRecord> {
  const form = new FormData();
  form.append('toNumber', toNumber);
  form.append('fromNumberId', fromNumberId);
  form.append('file', await toWebFile(file));
  return (await request<{ data: FaxRecord }>(`${BASE}/send`, { method: 'POST', body: form, retryable: false })).data;
}

export function useFaxList() {
  return useQuery({
    queryKey: FAX_LIST_KEY,
    queryFn: () => getFaxList({}),
    retry: false,
    refetchInterval: (q) => (q.state.data?.records.some(isInProgress) ? POLL_MS : false),
  });
}

export function useFaxRecord(id: string | null, enabled = true) {
  return useQuery({
    queryKey: faxRecordKey(id),
    queryFn: () => getFax(id!),
    enabled: !!id && enabled,
    staleTime: 10000,
    retry: false,
  });
}

export function useFaxDocument(id: string | null, enabled = true) {
  return useQuery({
    queryKey: faxDocumentKey(id),
    queryFn: () => getFaxDocumentUrl(id!),
    enabled: !!id && enabled,
    staleTime: 3300000,
    retry: false,
  });
}

export function useFaxNumbers() {
  return useQuery({ queryKey: FAX_NUMBERS_KEY, queryFn: getFaxNumbers, staleTime: 60000 });
}

export function useFaxUnreadCount(): number {
  return useFaxList().data?.records.filter(isUnreadInbound).length ?? 0;
}

export function useMarkFaxRead() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: FAX_MARK_READ_KEY,
    meta: { suppressGlobalError: true },
    mutationFn: markFaxRead,
    onMutate: async (id: string) => {
      await client.cancelQueries({ queryKey: FAX_LIST_KEY });
      const before = client.getQueryData<FaxListAnswer>(FAX_LIST_KEY)?.records.find((f) => f.id === id)?.readAt ?? null;
      client.setQueryData<FaxListAnswer | undefined>(FAX_LIST_KEY, (old) => patchFaxReadAt(old, id, new Date().toISOString()));
      return { before };
    },
    onError: (_e, id, ctx) => {
      client.setQueryData<FaxListAnswer | undefined>(FAX_LIST_KEY, (old) => patchFaxReadAt(old, id, ctx?.before ?? null));
    },
    onSettled: () => {
      // A burst of marks refetches the list once, after the last one.
      if (client.isMutating({ mutationKey: FAX_MARK_READ_KEY }) <= 1) requestFaxListRefresh(client);
    },
  });
}

export function useMarkAllFaxesSeen() {
  const client = useQueryClient();
  const { mutateAsync } = useMarkFaxRead();
  return useCallback(() => {
    const ids = (client.getQueryData<FaxListAnswer>(FAX_LIST_KEY)?.records ?? []).filter(isUnreadInbound).map((f) => f.id);
    return Promise.all(ids.map((id) => mutateAsync(id).catch(() => undefined)));
  }, [client, mutateAsync]);
}

export function useSendFax() {
  const client = useQueryClient();
  return useMutation({
    meta: { suppressGlobalError: true },
    mutationFn: sendFax,
    onSuccess: () => client.invalidateQueries({ queryKey: FAX_LIST_KEY }),
  });
}

/** `fax:updated` refreshes the list (with the changes about it) and marks the named fax's record and address stale. */
export function useFaxSocket() {
  const { socket } = useSocket();
  const client = useQueryClient();
  useEffect(() => {
    if (!socket) return;
    const onUpdated = (payload: unknown) => {
      requestFaxListRefresh(client);
      const fax = payload && typeof payload === 'object' ? (payload as { fax?: unknown }).fax : undefined;
      const id = fax && typeof fax === 'object' ? (fax as { id?: unknown }).id : undefined;
      if (typeof id === 'string' && id) {
        void client.invalidateQueries({ queryKey: faxRecordKey(id) });
        void client.invalidateQueries({ queryKey: faxDocumentKey(id) });
      }
    };
    socket.on('fax:updated', onUpdated);
    return () => {
      socket.off('fax:updated', onUpdated);
    };
  }, [socket, client]);
}
