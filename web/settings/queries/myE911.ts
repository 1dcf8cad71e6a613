// The user's E911 addresses as the organisation set them, for the More screen's row and sheet.
import { useQuery } from '@tanstack/react-query';

import { accountApi } from '../../session/request';

export interface E911Address {
  phoneNumber: string;
  friendlyName?: string;
  address: { street1: string; street2?: string; city: string; state: string; zip: string };
  validatedAt?: string;
}

export const MY_E911_KEY = ['my-e911'] as const;

export function useMyE911() {
  return useQuery({
    queryKey: MY_E911_KEY,
    queryFn: async (): Promise<E911Address[]> => {
      const answer = await accountApi.getMyE911();
      return Array.isArray(answer?.data) ? (answer.data as E911Address[]) : [];
    },
    staleTime: 300000,
  });
}

/** "1 location", "2 locations"; nothing without any. */
export const e911CountLabel = (n: number): string | null => (n > 0 ? `${n} ${n === 1 ? 'location' : 'locations'}` : null);
