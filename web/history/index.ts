// Call history: what other parts of the app may use.
export type { CdrRecord, CdrCallerGeo, RecentCallsResult } from './types';
export { recentsRowKind, RECENTS_ROW_LABEL, isCarrierBlocked, isDeclinedCall, type RecentsRowKind } from './rowKind';
export {
  useRecentCalls,
  getMyRecentCallsResult,
  recentCallsKey,
  RECENT_CALLS_LIMIT,
  RECENT_CALLS_STALE_MS,
} from './queries/recentCalls';
export { cdrRemoteParty, cdrRoutingNote, origCallerLookupKey } from './party';
export { CallRoutingNote } from './CallRoutingNote';
