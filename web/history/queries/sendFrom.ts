// Whether the user has a number to text from, read from the messaging module's phone-access entry
// (same key, so both share one cache entry). Stand-in until the messaging module's public
// usePhoneAccess and eligibleSendFromNumbers are reachable from here.
import { useQuery } from '@tanstack/react-query';

import { request } from '../services';

const BARRING_STATUSES = new Set(['available', 'reserved', 'grace_period', 'porting_out', 'ported_out', 'disconnected']);

interface Phone {
  messagingEnabled?: unknown;
  isActive?: unknown;
  status?: unknown;
}

export function hasEligibleSendFromNumber(phones: unknown): boolean {
  if (!Array.isArray(phones)) return false;
  return phones.some(
    (p: Phone | null) =>
      !!p && p.messagingEnabled === true && p.isActive !== false && (p.status == null || !BARRING_STATUSES.has(String(p.status))),
  );
}

export function useHasSendFromNumber(): boolean {
  const { data } = useQuery({
    queryKey: ['sms', 'phone-access'],
    queryFn: async () => ((await request('/v2/portal/account/me/phone-access')) as { data?: unknown })?.data ?? {},
    staleTime: 300_000,
    retry: false,
  });
  return hasEligibleSendFromNumber((data as { phones?: unknown } | undefined)?.phones);
}
