// The call history list and single records: one shared list entry per organisation read by
// recents, call details, Home and the Calls badge.
import { useQuery, useQueryClient } from '@tanstack/react-query';

import { OrvikApiError, orgIdOf, request, shouldRetryQuery, useAuth } from '../services';
import type { CallHistoryResult, CallRecordResult, CdrRecord } from '../types';

export const RECENT_CALLS_LIMIT = 50;
export const RECENT_CALLS_STALE_MS = 30_000;
export const CALL_RECORD_STALE_MS = 60_000;
const FALLBACK_SEARCH_LIMIT = 200;

export const recentCallsKey = (organizationId: string | null, limit = RECENT_CALLS_LIMIT) => ['my-cdrs', organizationId, limit] as const;
export const callRecordKey = (id: string | undefined) => ['my-cdr', id ?? null] as const;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A record the screens can show and route to; anything else is left out of the list. */
function asRecord(value: unknown): CdrRecord | null {
  if (!isObject(value) || typeof value.id !== 'string' || value.id === '') return null;
  if (value.billsec !== undefined && typeof value.billsec !== 'number') return null;
  return value as unknown as CdrRecord;
}

function readRecords(list: unknown): CdrRecord[] {
  if (!Array.isArray(list)) return [];
  return list.map(asRecord).filter((r): r is CdrRecord => r !== null);
}

export async function getMyRecentCallsResult(limit = RECENT_CALLS_LIMIT): Promise<CallHistoryResult> {
  const answer = await request(`/v2/portal/vorn/my/cdrs?limit=${encodeURIComponent(String(limit))}`);
  const data = isObject(answer) && isObject(answer.data) ? answer.data : {};
  return { records: readRecords(data.records), degraded: data.degraded === true };
}

export async function getMyCallById(id: string): Promise<CallRecordResult> {
  try {
    const answer = await request(`/v2/portal/vorn/my/cdrs/${encodeURIComponent(id)}`, { expectedStatuses: [404] });
    const data = isObject(answer) && isObject(answer.data) ? answer.data : {};
    return { record: asRecord(data.record), degraded: data.degraded === true };
  } catch (error) {
    if (!(error instanceof OrvikApiError) || error.statusCode !== 404) throw error;
    // The service may know the call only under its second identifier.
    const list = await getMyRecentCallsResult(FALLBACK_SEARCH_LIMIT);
    const record = findCall(list.records, id) ?? null;
    return { record, degraded: record === null && list.degraded };
  }
}

export function findCall(records: readonly CdrRecord[] | undefined, id: string | undefined): CdrRecord | undefined {
  if (!records || !id) return undefined;
  return records.find((r) => r.id === id || r.callId === id);
}

export function useRecentCalls(limit = RECENT_CALLS_LIMIT) {
  const { user, hasProduct } = useAuth();
  const organizationId = orgIdOf(user);
  return useQuery({
    queryKey: recentCallsKey(organizationId, limit),
    queryFn: () => getMyRecentCallsResult(limit),
    staleTime: RECENT_CALLS_STALE_MS,
    retry: shouldRetryQuery,
    enabled: hasProduct('vorn'),
  });
}

/** One record: from the cached list when it is there (read once, not subscribed), else fetched. */
export function useCallRecord(id: string | undefined) {
  const client = useQueryClient();
  const { user } = useAuth();
  const cached = findCall(client.getQueryData<CallHistoryResult>(recentCallsKey(orgIdOf(user)))?.records, id);
  const query = useQuery({
    queryKey: callRecordKey(id),
    queryFn: () => getMyCallById(id!),
    staleTime: CALL_RECORD_STALE_MS,
    retry: false,
    enabled: !cached && id !== undefined,
  });
  return { cached, query };
}
