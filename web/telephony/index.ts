// Public names of the telephony layer for screens and neighbours.
export { SipProvider, useSip, useSipFields, useSipSelector } from './SipProvider';
export { useMakeCallWithGuards, placeGuardedCall, openInCallScreen } from './calls/callGuards';
export { maybeHandleEmergencyDial } from './calls/dialTarget';
export { isMicPermissionDeniedError } from './mediaFailures';
export { formatCallEndpoint } from './callRecordLabels';
export { buildTabAccessibilityLabel } from './spokenPhrases';
export { cleanDisplayText, cleanSipDisplayName, unquoteSipDisplayName, MAX_DISPLAY_TEXT_LENGTH } from './callerId/displayName';
export { isDialCancelledError } from './line/lineReadiness';
export { OtherTabActiveBanner } from './screens/OtherTabActiveBanner';
export { FavoriteChip } from './screens/parts/FavoriteChip';
export { useContactLookup, useContactName } from './directory/directory';
export { promptUseHereIfOtherTab, useSipTabLeader } from './line/tabLeader';
export {
  INBOUND_RING_BLOCKED_COPY,
  MIC_BLOCKED_TITLE,
  micBlockedMessage,
  showMicBlockedAlert,
  showMicDeniedAlert,
  requestMicPermission,
  useInboundRingBlocked,
  isInboundRingBlocked,
} from './media/callAudio';
export { maskSipUserPart, maskRemotePartyLabel, maskSipIdentities } from './diagnostics/sipMask';
export { usePreInviteEnded, onAnswerFailureEvent, isPreInviteAnswered, onUserDeclinedInbound } from './calls/wake/preInvite';
export { notifyCallNotConnected } from './calls/wake/pushCallWake';
export {
  COVER_SETTLE_MS,
  DECLINE_RETURN_WINDOW_MS,
  afterUnlockAttempt,
  decideCoverAction,
  isCallLive,
  isRouteAllowedWhileLocked,
  shouldCover,
  shouldReturnToLockScreenAfterDecline,
  type CoverAction,
} from './calls/wake/lockScreen';
export { isDeviceLockedNative, moveTaskToBackNative, requestUnlockNative } from './calls/wake/nativeCallBridges';
export type { CallState, SipStatus } from './types';
export { buildSmsSenderDisplay } from './callerId/callerDisplay';
export type { CallerGeo, SmsSenderDisplay } from './callerId/callerDisplay';
export { CALL_ENDED_CONNECTION_LOST_MESSAGE } from './recovery/transportLoss';
export { attemptIceRestart, isIceTrouble, type IceRestartOutcome } from './recovery/iceRestart';
export { isRemoteHoldSdp } from './recovery/remoteHold';
export { dialpadRouteForLink } from './dialLinks/dialLink';
