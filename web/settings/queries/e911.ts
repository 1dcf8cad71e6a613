// The line's dispatchable location for 911: reading it, confirming one of its choices and the
// query the More screen's sheet reads.
import { useQuery } from '@tanstack/react-query';

import { request, type ApiEnvelope } from '../frame';
import type { DispatchableLocation } from './e911Rules';

export * from './e911Rules';

export const DISPATCHABLE_LOCATION_PATH = '/v2/portal/account/orvik/dispatchable-location';
export const DISPATCHABLE_LOCATION_KEY = ['my-dispatchable-location'] as const;

export async function getDispatchableLocation(): Promise<DispatchableLocation> {
  // A line without a dispatchable-location setup answers 404: not worth an error report.
  const answer = await request<ApiEnvelope<Partial<DispatchableLocation>>>(DISPATCHABLE_LOCATION_PATH, {
    expectedStatuses: [404],
  });
  const data = answer?.data ?? {};
  return { ...data, choices: Array.isArray(data.choices) ? data.choices : [] };
}

export async function confirmDispatchableLocation(locationId: string): Promise<DispatchableLocation | undefined> {
  const answer = await request<ApiEnvelope<DispatchableLocation>>(DISPATCHABLE_LOCATION_PATH, {
    method: 'POST',
    body: { locationId },
  });
  return answer?.data;
}

/** The location for the emergency-location sheet: read only while it is open; a failure reads as none. */
export function useDispatchableLocation(enabled: boolean) {
  return useQuery({
    queryKey: DISPATCHABLE_LOCATION_KEY,
    queryFn: () => getDispatchableLocation().catch(() => null),
    enabled,
    staleTime: 60000,
  });
}
