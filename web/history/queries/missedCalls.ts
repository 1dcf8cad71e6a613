// The Calls badge's missed count: unseen missed calls among the newest 50, against a watermark
// kept per device and account.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';

import { countUnseenMissed, MISSED_CALLS_SEEN_KEY, parseWatermark } from '../missedCalls';
import { accountScopeOf, readAccountScoped, useAuth, writeAccountScoped, type AccountScope } from '../services';
import { RECENT_CALLS_LIMIT, useRecentCalls } from './calls';

export const missedSeenKey = (scope: AccountScope | null) => ['missed-calls', 'seen-at', scope] as const;

export function useMissedCallsUnread(): { count: number; markAllSeen: () => void } {
  const { user } = useAuth();
  const scope = accountScopeOf(user);
  const client = useQueryClient();
  const list = useRecentCalls(RECENT_CALLS_LIMIT);
  const watermark = useQuery({
    queryKey: missedSeenKey(scope),
    queryFn: async () => {
      const stored = parseWatermark(await readAccountScoped(MISSED_CALLS_SEEN_KEY, scope!));
      // A look at the list while storage was being read must not be undone by the older value.
      const marked = client.getQueryData<Date>(missedSeenKey(scope));
      return marked && marked > stored ? marked : stored;
    },
    staleTime: Infinity,
    enabled: scope !== null,
  });
  const count = watermark.data ? countUnseenMissed(list.data?.records, watermark.data) : 0;
  const markAllSeen = useCallback(() => {
    if (!scope) return;
    const now = new Date();
    void writeAccountScoped(MISSED_CALLS_SEEN_KEY, scope, now.toISOString());
    client.setQueryData(missedSeenKey(scope), now);
  }, [client, scope]);
  return { count, markAllSeen };
}

/** The badge source the tab frame reads. */
export const useMissedCallsBadge = () => useMissedCallsUnread().count;
