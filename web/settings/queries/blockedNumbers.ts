// The user's block list on the telephony service and its two switches.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';

import { request, type ApiEnvelope } from '../frame';

export interface BlockedNumbersState {
  numbers: string[];
  blockEnabled: boolean;
  blockAnonymous: boolean;
}
export type BlockedNumbersSettings = Partial<Pick<BlockedNumbersState, 'blockEnabled' | 'blockAnonymous'>>;

export const BLOCKED_NUMBERS_KEY = ['blocked-numbers', 'list'] as const;
export const BLOCKED_NUMBERS_PATH = '/v2/portal/vorn/my/blocked-numbers';

const quiet = { suppressGlobalError: true };

export async function getBlockedNumbers(): Promise<BlockedNumbersState> {
  // A 403 with a reason of its own says the feature is not offered: expected, not reported.
  const answer = await request<ApiEnvelope<BlockedNumbersState>>(BLOCKED_NUMBERS_PATH, {
    expectedStatuses: [403],
    expectedStatusesExceptCodes: ['FORBIDDEN'],
  });
  return answer.data as BlockedNumbersState;
}

export async function addBlockedNumber(number: string): Promise<void> {
  await request(BLOCKED_NUMBERS_PATH, { method: 'POST', body: { number }, retryable: false });
}

export async function removeBlockedNumber(number: string): Promise<void> {
  await request(`${BLOCKED_NUMBERS_PATH}/${encodeURIComponent(number)}`, { method: 'DELETE', retryable: false });
}

export async function updateBlockedNumbersSettings(settings: BlockedNumbersSettings): Promise<void> {
  await request(`${BLOCKED_NUMBERS_PATH}/settings`, { method: 'PATCH', body: settings, retryable: false });
}

export function useBlockedNumbers() {
  return useQuery({
    queryKey: BLOCKED_NUMBERS_KEY,
    queryFn: getBlockedNumbers,
    retry: false,
    staleTime: 0,
    refetchOnMount: 'always',
  });
}

function useListWrite(fn: (number: string) => Promise<void>) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: fn,
    meta: quiet,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: BLOCKED_NUMBERS_KEY }),
  });
}

export const useAddBlockedNumber = () => useListWrite(addBlockedNumber);
export const useRemoveBlockedNumber = () => useListWrite(removeBlockedNumber);

export function useUpdateBlockedNumbersSettings() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: updateBlockedNumbersSettings,
    meta: quiet,
    onMutate: async (settings: BlockedNumbersSettings) => {
      await queryClient.cancelQueries({ queryKey: BLOCKED_NUMBERS_KEY });
      const previous = queryClient.getQueryData<BlockedNumbersState>(BLOCKED_NUMBERS_KEY);
      if (previous) {
        const given = Object.fromEntries(Object.entries(settings).filter(([, v]) => typeof v === 'boolean'));
        queryClient.setQueryData<BlockedNumbersState>(BLOCKED_NUMBERS_KEY, { ...previous, ...given });
      }
      return { previous };
    },
    onError: (_error, _settings, saved) => {
      if (saved?.previous) queryClient.setQueryData(BLOCKED_NUMBERS_KEY, saved.previous);
    },
    onSettled: () => queryClient.invalidateQueries({ queryKey: BLOCKED_NUMBERS_KEY }),
  });
}
