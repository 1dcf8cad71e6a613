// Follow-ups (action items the AI takes from recorded calls): per call, the user's open list, and
// whether the organisation's plan includes them.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';

import { orgIdOf, request, useAuth } from '../services';
import type { CallFollowUp, MyFollowUpRow } from '../types';

export const FOLLOW_UPS_STALE_MS = 30_000;
export const ENTITLEMENT_STALE_MS = 300_000;
export const TOGGLE_FOLLOW_UP_ERROR = "Couldn't update follow-up \u2014 try again";

export const callFollowUpsKey = (organizationId: string | null, uniqueid: string | null) =>
  ['call-follow-ups', organizationId, uniqueid] as const;
export const FOLLOW_UPS_ENTITLED_KEY = ['follow-ups-entitled'] as const;
export const MY_FOLLOW_UPS_KEY = ['my-follow-ups'] as const;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const dataOf = (answer: unknown): Record<string, unknown> => (isObject(answer) && isObject(answer.data) ? answer.data : {});
const followUpsPath = (uniqueid: string) => `/v2/portal/vorn/cdrs/${encodeURIComponent(uniqueid)}/follow-ups`;

const isFollowUp = (v: unknown): v is CallFollowUp => isObject(v) && typeof v.id === 'string' && typeof v.text === 'string';

export async function getCallFollowUps(uniqueid: string): Promise<{ followUps: CallFollowUp[] }> {
  const data = dataOf(await request(followUpsPath(uniqueid), { expectedStatuses: [403, 404] }));
  const list = Array.isArray(data.followUps) ? data.followUps.filter(isFollowUp) : [];
  return { followUps: list.map((f) => ({ ...f, done: f.done === true })) };
}

export async function markCallFollowUp(uniqueid: string, fuId: string, done: boolean): Promise<void> {
  await request(`${followUpsPath(uniqueid)}/${encodeURIComponent(fuId)}`, { method: 'PATCH', body: { done } });
}

export async function getFollowUpsEntitled(): Promise<boolean> {
  const data = dataOf(await request('/v2/portal/vorn/limits'));
  return isObject(data.features) && data.features.aiNlp === true;
}

export async function getMyFollowUps(): Promise<MyFollowUpRow[]> {
  const rows = dataOf(await request('/v2/portal/vorn/my/follow-ups')).rows;
  if (!Array.isArray(rows)) return [];
  return rows.filter(
    (r): r is MyFollowUpRow => isObject(r) && isFollowUp(r.followUp) && typeof r.callUniqueid === 'string' && r.callUniqueid !== '',
  );
}

export function useCallFollowUps(uniqueid: string | undefined, enabled: boolean) {
  const { user } = useAuth();
  return useQuery({
    queryKey: callFollowUpsKey(orgIdOf(user), uniqueid ?? null),
    queryFn: () => getCallFollowUps(uniqueid!),
    staleTime: FOLLOW_UPS_STALE_MS,
    retry: false,
    enabled: enabled && !!uniqueid,
  });
}

export function useFollowUpsEntitled() {
  const { hasProduct } = useAuth();
  return useQuery({
    queryKey: FOLLOW_UPS_ENTITLED_KEY,
    queryFn: getFollowUpsEntitled,
    staleTime: ENTITLEMENT_STALE_MS,
    enabled: hasProduct('vorn'),
  });
}

export function useMyFollowUps(entitled: boolean) {
  return useQuery({ queryKey: MY_FOLLOW_UPS_KEY, queryFn: getMyFollowUps, staleTime: FOLLOW_UPS_STALE_MS, enabled: entitled });
}

function useInvalidateFollowUps() {
  const client = useQueryClient();
  const { user } = useAuth();
  const org = orgIdOf(user);
  return (uniqueid: string) =>
    Promise.all([
      client.invalidateQueries({ queryKey: MY_FOLLOW_UPS_KEY }),
      client.invalidateQueries({ queryKey: callFollowUpsKey(org, uniqueid) }),
    ]);
}

/** Ticks an item in the call panel; not optimistic, the refetch shows the true state. */
export function useToggleCallFollowUp(uniqueid: string) {
  const invalidate = useInvalidateFollowUps();
  return useMutation({
    mutationFn: ({ fuId, done }: { fuId: string; done: boolean }) => markCallFollowUp(uniqueid, fuId, done),
    meta: { errorMessage: TOGGLE_FOLLOW_UP_ERROR },
    onSettled: () => invalidate(uniqueid),
  });
}

/** Marks an item of the Follow-ups tab done; the tab shows its own alert on failure. */
export function useMarkMyFollowUpDone() {
  const invalidate = useInvalidateFollowUps();
  return useMutation({
    mutationFn: ({ uniqueid, fuId }: { uniqueid: string; fuId: string }) => markCallFollowUp(uniqueid, fuId, true),
    meta: { suppressGlobalError: true },
    onSuccess: (_data, { uniqueid }) => invalidate(uniqueid),
  });
}
