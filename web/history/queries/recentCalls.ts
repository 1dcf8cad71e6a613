// The one shared call-history query: the recents list, the call details, Home's recent activity and
// the Calls badge all read this cache entry (one per organisation, every reader asks for 50).
import { useQuery } from '@tanstack/react-query';

import { orgIdOf } from '../../session/accountScope';
import { useAuth } from '../../session/AuthProvider';
import { request, shouldRetryQuery } from '../../session/request';
import type { CdrRecord, RecentCallsResult } from '../types';

export const RECENT_CALLS_LIMIT = 50;
export const RECENT_CALLS_STALE_MS = 30_000;

export const recentCallsKey = (organizationId: string | null, limit = RECENT_CALLS_LIMIT) =>
  ['my-cdrs', organizationId, limit] as const;

export async function getMyRecentCallsResult(limit = RECENT_CALLS_LIMIT): Promise<RecentCallsResult> {
  const envelope = await request<{ data?: { records?: CdrRecord[]; degraded?: boolean } }>(
    `/v2/portal/vorn/my/cdrs?limit=${encodeURIComponent(String(limit))}`,
  );
  const data = envelope?.data;
  return { records: Array.isArray(data?.records) ? data.records : [], degraded: data?.degraded === true };
}

export function useRecentCalls(limit = RECENT_CALLS_LIMIT) {
  const { user, hasProduct } = useAuth();
  return useQuery({
    queryKey: recentCallsKey(orgIdOf(user), limit),
    queryFn: () => getMyRecentCallsResult(limit),
    staleTime: RECENT_CALLS_STALE_MS,
    retry: shouldRetryQuery,
    enabled: hasProduct('vorn'),
  });
}
