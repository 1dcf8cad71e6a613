// The user's notification preferences: the effective cells the service resolves and the user's
// own override map.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';

import { request, type ApiEnvelope } from '../frame';
import { recomputeEffective, type EffectivePrefs, type OverrideMap, type PrefCell } from '../notificationPrefs';

export const NOTIFICATION_PREFS_KEY = ['notifications', 'prefs', 'effective'] as const;
const PATH = '/v2/portal/account/me/notification-prefs';

export async function fetchEffectivePrefs(): Promise<EffectivePrefs> {
  const answer = await request<ApiEnvelope<EffectivePrefs>>(`${PATH}/effective`);
  return answer.data as EffectivePrefs;
}

/** Sends the whole override map (the service replaces the user's overrides with it). */
export async function updateUserPrefs(overrides: OverrideMap): Promise<Record<string, PrefCell> | undefined> {
  const answer = await request<ApiEnvelope<EffectivePrefs>>(PATH, { method: 'PUT', body: overrides, retryable: false });
  return answer?.data?.effective;
}

export function useEffectivePrefs() {
  return useQuery({ queryKey: NOTIFICATION_PREFS_KEY, queryFn: fetchEffectivePrefs, staleTime: 0, refetchOnMount: 'always' });
}

export function useUpdateUserPrefs() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: updateUserPrefs,
    meta: { suppressGlobalError: true },
    onMutate: async (overrides: OverrideMap) => {
      await queryClient.cancelQueries({ queryKey: NOTIFICATION_PREFS_KEY });
      const previous = queryClient.getQueryData<EffectivePrefs>(NOTIFICATION_PREFS_KEY);
      if (previous) {
        queryClient.setQueryData<EffectivePrefs>(NOTIFICATION_PREFS_KEY, {
          ...previous,
          userOverride: overrides,
          effective: recomputeEffective(previous.effective ?? {}, overrides),
        });
      }
      return { previous };
    },
    onError: (_error, _overrides, saved) => {
      if (saved?.previous) queryClient.setQueryData(NOTIFICATION_PREFS_KEY, saved.previous);
    },
    onSettled: () => queryClient.invalidateQueries({ queryKey: NOTIFICATION_PREFS_KEY }),
  });
}
