// A recorded call's audio address and its insights (summary, sentiment, transcript), polled while
// the service is still producing them.
import { useQuery } from '@tanstack/react-query';

import { orgIdOf, request, useAuth } from '../services';
import { isInsightsInProgress } from '../insightsStatus';
import type { CallInsights, RecordingAudio } from '../types';

export const INSIGHTS_POLL_MS = 15_000;
export const INSIGHTS_STALE_MS = 30_000;

export const callInsightsKey = (organizationId: string | null, uniqueid: string | null) =>
  ['call-insights', organizationId, uniqueid] as const;

const dataOf = <T>(answer: unknown): T => ((answer as { data?: unknown } | null)?.data ?? {}) as T;
const cdrPath = (uniqueid: string, rest: string) => `/v2/portal/vorn/cdrs/${encodeURIComponent(uniqueid)}/${rest}`;

export async function getRecordingAudio(uniqueid: string): Promise<RecordingAudio> {
  return dataOf<RecordingAudio>(await request(cdrPath(uniqueid, 'recording/audio'), { expectedStatuses: [403, 404] }));
}

export async function getCallInsights(uniqueid: string): Promise<CallInsights> {
  return dataOf<CallInsights>(await request(cdrPath(uniqueid, 'insights'), { expectedStatuses: [403, 404] }));
}

export function useCallInsights(uniqueid: string | undefined, enabled: boolean) {
  const { user } = useAuth();
  return useQuery({
    queryKey: callInsightsKey(orgIdOf(user), uniqueid ?? null),
    queryFn: () => getCallInsights(uniqueid!),
    staleTime: INSIGHTS_STALE_MS,
    retry: false,
    enabled: enabled && !!uniqueid,
    refetchInterval: (query) => (isInsightsInProgress(query.state.data) ? INSIGHTS_POLL_MS : false),
  });
}
