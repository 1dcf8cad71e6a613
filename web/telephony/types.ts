// Telephony types shared by the line, the call engine and the screens.
import type { Invitation, Session } from 'sip.js';

export type SipStatus =
  'idle' | 'connecting' | 'registered' | 'error' | 'server_error' | 'auth_error' | 'failed' | 'wifi_only' | 'unregistering';

export type CallState = 'idle' | 'initiating' | 'ringing' | 'established' | 'terminating';
export type ConsultState = CallState;
export type CallDirection = 'inbound' | 'outbound' | null;

export interface SipIdentityState {
  desired: string | null;
  active: string | null;
}

export interface SipLogEntry {
  ts: number;
  event: string;
  data?: unknown;
}

export type SipLog = (event: string, data?: Record<string, unknown>) => void;

export interface SipLineHealth {
  registered: boolean;
  transportSuspect: boolean;
  lastInboundAt: number | null;
}

export interface SipTransportLostEvent {
  /** 'network-offline': the web view reports the network down while the line was up. */
  reason: 'transport-disconnect' | 'registration-lapsed' | 'keepalive-timeout' | 'network-offline';
  session: Session;
  uaGen: number;
  at: number;
  error: string | null;
}

export interface PendingCall {
  invitation: Invitation;
  from: string;
}

export interface CallSessionIds {
  active: string | null;
  held: string | null;
  pending: string | null;
}

export interface CallContext {
  context: 'direct' | 'transfer' | 'queue' | 'ringgroup' | 'forward';
  transferredBy?: string;
  queue?: string;
  originalDid?: string;
}

export interface SipCredentials {
  wsUri: string;
  realm: string;
  authUsername: string;
  authPassword: string;
  displayName: string;
  capabilities?: { decline603?: boolean };
}

export interface TurnCredentials {
  iceServers: RTCIceServer[];
  ttl?: number;
}

/** What the provider publishes of the line and the calls; the context adds the operations. */
export interface SipState {
  sipStatus: SipStatus;
  sipErrorDetail: string | null;
  callState: CallState;
  remoteParty: string | null;
  remoteNumber: string | null;
  callContext: CallContext | null;
  isMuted: boolean;
  isSpeaker: boolean;
  isOnHold: boolean;
  isHoldChanging: boolean;
  direction: CallDirection;
  /** When the current call was established (ms since the epoch), or null before it is. */
  callStartedAt: number | null;
  consultState: ConsultState;
  consultRemoteParty: string;
  pendingCall: PendingCall | null;
  heldRemoteParty: string;
  hasHeldCall: boolean;
  /** A dial waits for the line; the line's status is shown as connecting meanwhile. */
  awaitingLine: boolean;
}

// A dial waiting for the line shows as a connecting status instead.
export interface SipContextValue extends Omit<SipState, 'awaitingLine'> {
  sipEvents: SipLogEntry[];
  makeCall: (target: string) => Promise<void>;
  /** Readies the next call's connection while a number is dialled; the call itself stays with makeCall. */
  prepareCall: () => void;
  /** Resolves once the call just placed is first answered by the edge or far end, or after a short bound:
   *  true while that call is still on, false once it has ended (refused at once). */
  waitCallHeard: () => Promise<boolean>;
  hangup: () => void;
  declineInbound: (reason?: 'unanswered') => void;
  answer: () => Promise<void>;
  toggleMute: () => void;
  toggleSpeaker: () => void;
  switchInputDeviceLive: (deviceId: string) => Promise<void>;
  toggleHold: () => Promise<void>;
  blindTransfer: (target: string) => Promise<void>;
  sendDtmf: (digit: string) => void;
  retryConnection: () => Promise<void>;
  wakeConnect: () => void;
  clearPendingPreInviteLatches: () => void;
  disarmTeardownInFlight: () => void;
  isLocalAcceptInFlight: () => boolean;
  endRingingInboundLocally: (options?: { cancelSentAt?: number }) => boolean;
  hasOutboundSession: () => boolean;
  getCallSessionIds: () => CallSessionIds;
  endHeldCall: () => void;
  keepHeldCallOnActiveEnd: () => void;
  startConsult: (target: string) => Promise<void>;
  cancelConsult: () => Promise<void>;
  completeAttendedTransfer: () => Promise<boolean>;
  beginTransferHold: () => Promise<void>;
  endTransferHold: () => Promise<void>;
  acceptPendingEndActive: () => Promise<void>;
  declinePending: (reason?: 'unanswered') => void;
  acceptPendingHoldActive: (options?: { keepHeldOnActiveEnd?: boolean }) => Promise<void>;
  swapCalls: () => Promise<void>;
  isOtherTabActive: boolean;
  takeOverRegistration: () => void;
}
