// Public names of the telephony layer for screens and neighbours.
export { SipProvider, useSip, useSipFields, useSipSelector } from './SipProvider';
export { useMakeCallWithGuards, placeGuardedCall, openInCallScreen } from './callGuards';
export * from './dialTarget';
export * from './sipErrors';
export { cleanDisplayText, cleanSipDisplayName, unquoteSipDisplayName, MAX_DISPLAY_TEXT_LENGTH } from './displayName';
export * from './lineReadiness';
export { OtherTabActiveBanner } from './OtherTabActiveBanner';
export { FavoriteChip } from './screens/FavoriteChip';
export { useContactLookup, useContactName } from './screens/directory';
export { promptUseHereIfOtherTab, useSipTabLeader } from './tabLeader';
export {
  INBOUND_RING_BLOCKED_COPY,
  MIC_BLOCKED_TITLE,
  micBlockedMessage,
  showMicBlockedAlert,
  showMicDeniedAlert,
  requestMicPermission,
  useInboundRingBlocked,
  isInboundRingBlocked,
} from './callAudio';
export { maskSipUserPart, maskRemotePartyLabel, maskSipIdentities } from './sipMask';
export { usePreInviteEnded, onAnswerFailureEvent, isPreInviteAnswered, onUserDeclinedInbound } from './preInvite';
export { notifyCallNotConnected } from './pushCallWake';
export * from './lockScreen';
export { isDeviceLockedNative, moveTaskToBackNative, requestUnlockNative } from './nativeCallBridges';
export type * from './types';
export { buildSmsSenderDisplay } from './screens/callerDisplay';
export type { CallerGeo, SmsSenderDisplay } from './screens/callerDisplay';
export { CALL_ENDED_CONNECTION_LOST_MESSAGE } from './recovery/transportLoss';
export { attemptIceRestart, isIceTrouble, type IceRestartOutcome } from './recovery/iceRestart';
export { isRemoteHoldSdp } from './recovery/remoteHold';
