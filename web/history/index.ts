// The history subsystem's public names: the shared call-history query and its rules for Home and the
// tab frame, voicemail and fax, and the screens the routes re-export.
import './badges';
export type { CdrRecord, CallHistoryResult, CallRecordResult, CallInsights, CallFollowUp, MyFollowUpRow } from './types';
export { recentsRowKind, RECENTS_ROW_LABEL, isCarrierBlocked, isDeclinedCall, type RecentsRowKind } from './rowKind';
export { cdrRemoteParty, cdrRoutingNote, origCallerLookupKey, sanitizeCallRouteId } from './callFacts';
export { getMyRecentCallsResult, getMyCallById, useRecentCalls, recentCallsKey, RECENT_CALLS_LIMIT } from './queries/calls';
export { useMissedCallsUnread, useMissedCallsBadge } from './queries/missedCalls';
export {
  CallRoutingNote,
  LineTypeBadge,
  CarrierBlockedNotice,
  CARRIER_BLOCKED_TITLE,
  CARRIER_BLOCKED_BODY,
  RowKindTile,
  useRowKindColor,
} from './screens/callPieces';
export { default as RecentsScreen } from './screens/RecentsScreen';
export { default as CallDetailsScreen } from './screens/CallDetailsScreen';
export { default as FollowUpsScreen } from './screens/FollowUpsScreen';
export { VoicemailScreen } from './screens/VoicemailScreen';
export { VoicemailPinScreen } from './screens/VoicemailPinScreen';
export { FaxListScreen } from './screens/FaxListScreen';
export { SendFaxScreen } from './screens/SendFaxScreen';
export { FaxDetailScreen } from './screens/FaxDetailScreen';
export { useVoicemailUnreadCount } from './queries/voicemail';
export { VOICEMAIL_PIN_COPY } from './voicemail/rules';
export { useFaxUnreadCount } from './queries/fax';
