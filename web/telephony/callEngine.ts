// The call engine: places outgoing calls, decides every incoming INVITE, answers, declines and ends calls,
// hands a second inbound call to call waiting and returns the telephony state to idle.
// Index: CallEngine, EngineSlots, EngineSetters, EngineDeps, CallFailureShownError, session-termination bus
// (onCallSessionTerminated, emitCallSessionTerminated, sessionIdOf), constants. Call waiting and the held
// call live in callWaiting.ts, the SDP rewrites and the re-INVITE primitive in holdSdp.ts.
import {
  Invitation,
  Inviter,
  SessionState,
  UserAgent,
  type InviterOptions,
  type Referral,
  type Session,
} from 'sip.js';

import {
  releaseStream,
  requestMicPermission,
  setMuted,
  setSpeaker,
  showMicBlockedAlert,
  startAudio,
  startInboundRing,
  startRingback,
  stopAudio,
  stopInboundRing as stopRingtone,
  stopRingback,
} from './callAudio';
import { stopBluetoothInbandRing } from './nativeCallBridges';
import { isEngineEmergencyTarget, maybeHandleEmergencyDial, toSipDialTarget } from './dialTarget';
import {
  DialCancelledError,
  SIP_NOT_READY_MESSAGE,
  SIP_READY_WAIT_MS,
  isSipIdentityMismatch,
  onSipLineHealthChange,
  onSipTransportLost,
  type Ref,
} from './lineReadiness';
import {
  bumpAnswerEpoch,
  clearPreInviteAnswered,
  emitAnswerFailureEvent,
  emitPreInviteAnswer,
  isPreInviteAnswered,
  lastPushWakeCallId,
  latchMatchesInvite,
  latchNamesCall,
  markPreInviteAnswered,
  notifyUserDeclinedInbound,
  onPreInviteCallCancelled,
  preInviteAnswerTtlMs,
  PRE_INVITE_DECLINE_TTL_MS,
  resolvePreInviteLatchKey,
  TEARDOWN_IN_FLIGHT_TTL_MS,
  type LatchKey,
} from './preInvite';
import {
  CALL_END_REASON_LABEL,
  CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE,
  callContextFromSession,
  connectedLineFromRequest,
  formatRemoteParty,
  isClientMediaEnvironmentError,
  isMicPermissionDeniedError,
  isMissingDtlsFingerprintError,
  readReasonHeaders,
  readRemoteIdentityFromResponse,
  readRemoteNumberFromResponse,
  remoteNumberFromInvitation,
  sameCallerNumber,
  sipRejectUserAlert,
} from './sipErrors';
import { OFFER_REFUSALS, sdpOfferVerdict } from './sdpOffer';
import { prepareCallMedia } from './sdpFactory';
import type { IncomingResponse } from 'sip.js/lib/core';

import { watchFirstInboundPacket, watchOutboundRtp, watchPeerConnection } from './callDiagnostics';
import { noteCallEstablished } from './callClock';
import { CallWaiting } from './callWaiting';
import { applyHeldMedia, codecPreferenceModifier, peerConnectionOf } from './holdSdp';
import { REFER_REFUSAL, ReferralBook, referTargetOf, referVerdict } from './referral';
import { playCallAudio, playConnectionAudio } from './remoteAudio';
import { acceptForkedAnswers } from './recovery/forkedAnswer';
import { attemptIceRestart, startIceWatchdog, type HoldModifiers, type WatchdogHost } from './recovery/iceRestart';
import { firstAudioReceiver, startMediaStallWatchdog } from './recovery/mediaStall';
import { moveDialogTo } from './recovery/rehome';
import {
  CALL_ENDED_CONNECTION_LOST_MESSAGE,
  forceTerminated,
  handleTransportLoss,
  type TransportLossHost,
} from './recovery/transportLoss';
import { isReplacedBy, replacesOf } from './replaces';
import { maskRemotePartyLabel, maskSipUserPart } from './sipMask';
import { breadcrumb, report } from './telemetry';
import type { CallContext, CallDirection, CallSessionIds, CallState, PendingCall, SipIdentityState, SipLog } from './types';

export const HANGUP_FALLBACK_MS = 1500;
export const EARLY_MEDIA_POLL_MS = 250;
export const EARLY_MEDIA_MAX_MS = 180000;
export const OUTBOUND_RTP_POLL_MS = 200;
export const OUTBOUND_RTP_MAX_POLLS = 50;
export const ALREADY_ACTIVE_MESSAGE = 'A call is already active';
export { WAITING_CALL_TIMEOUT_MS } from './callWaiting';
export { codecPreferenceModifier, peerConnectionOf } from './holdSdp';

/**
 * A dial whose failure the user has already been shown. It carries the cancelled-dial mark so that callers
 * stay silent and open no in-call screen for a call that never started.
 */
export class CallFailureShownError extends Error {
  readonly dialCancelled = true;
  readonly failureShown = true;
  constructor(cause?: unknown) {
    super('Call failed');
    this.name = 'CallFailureShownError';
    (this as { cause?: unknown }).cause = cause;
  }
}

// --- session-termination bus ---

const terminatedListeners = new Set<(id: string) => void>();
export function onCallSessionTerminated(listener: (id: string) => void): () => void {
  terminatedListeners.add(listener);
  return () => {
    terminatedListeners.delete(listener);
  };
}
export function emitCallSessionTerminated(id: string | null | undefined): void {
  if (!id) return;
  for (const l of Array.from(terminatedListeners)) {
    try {
      l(id);
    } catch {
      // ignored
    }
  }
}
export function sessionIdOf(session: unknown): string | null {
  try {
    const id = (session as { id?: unknown } | null)?.id;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}

// --- inputs ---

export interface EngineSlots {
  uaRef: Ref<UserAgent | null>;
  sessionRef: Ref<Session | null>;
  heldSessionRef: Ref<Session | null>;
  consultSessionRef: Ref<Session | null>;
  localStreamRef: Ref<{ getTracks: () => MediaStreamTrack[] } | null>;
  realmRef: Ref<string>;
  sipIdentityRef: Ref<SipIdentityState>;
  waitForSipReadyRef: Ref<((timeout?: number, isAborted?: () => boolean) => Promise<boolean>) & { canBecomeReady?: () => boolean } | null>;
  prefsRef: Ref<{ doNotDisturb?: boolean; vibrateOnCall?: boolean; hideCallerId?: boolean; defaultSpeakerMode?: boolean }>;
  isOnHoldRef: Ref<boolean>;
  isMutedRef: Ref<boolean>;
  heldRemotePartyRef: Ref<string>;
}

export interface EngineSetters {
  setCallState: (s: CallState) => void;
  setRemoteParty: (s: string | null) => void;
  setRemoteNumber: (s: string | null) => void;
  setCallContext?: (c: CallContext | null) => void;
  setDirection: (d: CallDirection) => void;
  setIsMuted: (v: boolean) => void;
  setIsSpeaker: (v: boolean) => void;
  setIsOnHold: (v: boolean) => void;
  setIsHoldChanging: (v: boolean) => void;
  setPendingCall: (p: PendingCall | null) => void;
  setHeldRemoteParty: (s: string) => void;
  setHasHeldCall: (v: boolean) => void;
  setAwaitingLine: (v: boolean) => void;
}

export interface EngineDeps {
  infoAlert: (title: string, message?: string) => void;
  notify: (r: { title: string; body: string; tag?: string; onClick?: () => void }) => void;
  closeNotification: (tag: string) => void;
  focusMainWindow: () => Promise<void>;
  isDesktopShell: () => boolean;
  getInboundEndRejectOptions: (reason: string) => { statusCode: number; reasonPhrase: string };
  haptic?: () => void;
  /** The re-INVITE modifiers that keep a call's hold state (hold or resume rewrite); none keeps the session's own. */
  holdModifiers?: HoldModifiers;
}

type Outcome = { statusCode: number; reasonPhrase: string };

/** Whenever ringing stops: the ringtone, and the in-band ring of a phone's Bluetooth headset. */
function stopInboundRing(): void {
  stopRingtone();
  stopBluetoothInbandRing();
}

const isInvitation = (s: unknown): s is Invitation => s instanceof Invitation;
const isInviter = (s: unknown): s is Inviter => s instanceof Inviter;

// --- the engine ---

export class CallEngine {
  private answerInFlight = false;
  private accepted = new WeakSet<Session>();
  private dialWait: { cancelled: boolean } | null = null;
  private localAccept: Session | null = null;
  private droppedInbound = new WeakSet<Session>();
  private ringingEndedElsewhere = false;
  private ringingEndedTimer: ReturnType<typeof setTimeout> | null = null;
  private identityStage: 'none' | 'progress' | 'final' = 'none';
  private hangupFallback: ReturnType<typeof setTimeout> | null = null;
  private answerLatch: { key: LatchKey; timer: ReturnType<typeof setTimeout> } | null = null;
  private declineLatch: { key: LatchKey; reason: 'unanswered' | null; timer: ReturnType<typeof setTimeout> } | null = null;
  private hangupReason: 'unanswered' | null = null;
  private teardownInFlight = false;
  private teardownTimer: ReturnType<typeof setTimeout> | null = null;
  private earlyMediaWatched = new WeakSet<Session>();
  private wired = new WeakSet<Session>();
  private rejectShown = new WeakSet<Session>();
  private readonly referrals = new ReferralBook();
  private lastKnownNumber = new WeakMap<Session, string | null>();
  readonly waiting: CallWaiting;
  private inviteArrivedAt = 0;
  private outgoingSentAt = 0;
  // Settles once the call being placed is first answered (provisionally or finally) by the edge or far end.
  private outboundHeard: { inviter: Session; heard: Promise<void> } | null = null;
  private unsubscribers: Array<() => void> = [];
  /** Calls whose signalling path died while their media still flows; they end locally. */
  private orphaned = new WeakSet<Session>();
  private stopWatchdogs: (() => void) | null = null;

  constructor(
    private readonly slots: EngineSlots,
    private readonly set: EngineSetters,
    private readonly log: SipLog,
    private readonly deps: EngineDeps,
  ) {
    this.waiting = new CallWaiting({
      sessionRef: slots.sessionRef,
      heldSessionRef: slots.heldSessionRef,
      consultSessionRef: slots.consultSessionRef,
      isMutedRef: slots.isMutedRef,
      isOnHoldRef: slots.isOnHoldRef,
      heldRemotePartyRef: slots.heldRemotePartyRef,
      set,
      log,
      alert: (t, m) => this.alert(t, m),
      rejectOptions: (reason) => deps.getInboundEndRejectOptions(reason),
      wire: (session) => this.wireSessionEvents(session),
      clearCallTimers: () => {
        if (this.hangupFallback) clearTimeout(this.hangupFallback);
        this.hangupFallback = null;
      },
      emitTerminated: (session) => emitCallSessionTerminated(sessionIdOf(session)),
    });
    this.unsubscribers.push(
      onSipTransportLost((e) => {
        handleTransportLoss(e, this.lossHost()).catch((error) => report(error, { tags: { sipPhase: 'transport-lost' } }));
      }),
      onPreInviteCallCancelled((callId) => {
        if (this.declineLatch && latchNamesCall(this.declineLatch.key, callId)) this.disarmDeclineLatch();
      }),
      onSipLineHealthChange((h) => {
        if (h.registered) this.rehomeOrphan();
      }),
    );
  }

  dispose(): void {
    if (this.dialWait) this.dialWait.cancelled = true;
    this.dialWait = null;
    this.disarmDeclineLatch();
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    if (this.hangupFallback) clearTimeout(this.hangupFallback);
    this.disarmWatchdogs();
    for (const u of this.unsubscribers) u();
    this.unsubscribers = [];
    this.waiting.dispose();
  }

  // --- shared helpers ---

  private get current(): Session | null {
    return this.slots.sessionRef.current;
  }

  private alert(title: string, message?: string): void {
    try {
      this.deps.infoAlert(title, message);
    } catch {
      // ignored
    }
  }

  private setTeardownMarker(): void {
    this.teardownInFlight = true;
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    this.teardownTimer = setTimeout(() => {
      this.teardownInFlight = false;
      this.teardownTimer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
  }

  private clearMarkers(): void {
    this.teardownInFlight = false;
    this.ringingEndedElsewhere = false;
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    this.teardownTimer = null;
    this.ringingEndedTimer = null;
  }

  private clearParty(): void {
    this.set.setRemoteParty(null);
    this.set.setRemoteNumber(null);
    this.set.setCallContext?.(null);
    this.set.setDirection(null);
  }

  /** Returns the telephony state to idle. */
  private idleReset(withTeardownMarker: boolean): void {
    this.disarmWatchdogs();
    this.set.setCallState('idle');
    this.clearParty();
    this.set.setIsMuted(false);
    this.set.setIsSpeaker(false);
    this.set.setIsOnHold(false);
    stopRingback();
    stopInboundRing();
    stopAudio();
    releaseStream(this.slots.localStreamRef.current);
    this.slots.localStreamRef.current = null;
    this.slots.sessionRef.current = null;
    if (withTeardownMarker) this.setTeardownMarker();
  }

  // --- recovery ---

  private watchdogHost(): WatchdogHost {
    return {
      isCurrent: (s) => this.current === s,
      isOnHold: () => this.slots.isOnHoldRef.current,
      isOrphaned: (s) => this.orphaned.has(s),
      holdModifiers: this.deps.holdModifiers,
      endAfterWatchdog: (s, orphanWhy) => {
        this.idleReset(true);
        if (this.orphaned.has(s)) this.endOrphanLocally(s, orphanWhy);
        else s.bye().catch(() => undefined);
      },
      log: this.log,
    };
  }

  private lossHost(): TransportLossHost {
    return {
      current: () => this.current,
      held: () => this.slots.heldSessionRef.current,
      consult: () => this.slots.consultSessionRef.current,
      waiting: () => this.waiting.pendingInvitation,
      clearWaiting: () => this.waiting.forgetPending(),
      isOnHold: () => this.slots.isOnHoldRef.current,
      orphaned: this.orphaned,
      endOrphanLocally: (s, why) => this.endOrphanLocally(s, why),
      showConnectionLost: () => this.alert(CALL_END_REASON_LABEL.failed, CALL_ENDED_CONNECTION_LOST_MESSAGE),
      log: this.log,
    };
  }

  private armWatchdogs(session: Session, pc: RTCPeerConnection | undefined): void {
    this.disarmWatchdogs();
    if (!pc) return;
    const host = this.watchdogHost();
    const stops = [startIceWatchdog(session, pc, host)];
    if (firstAudioReceiver(pc)) stops.push(startMediaStallWatchdog(session, pc, host));
    this.stopWatchdogs = () => stops.forEach((s) => s());
  }

  private disarmWatchdogs(): void {
    this.stopWatchdogs?.();
    this.stopWatchdogs = null;
  }

  /**
   * Moves the current call, when its signalling path died, onto the line's agent once that one is up again:
   * the call is signalled as any other from then on (the far end's BYE ends it, a hang-up sends BYE).
   */
  private rehomeOrphan(session: Session | null = this.current): boolean {
    if (!session || !this.orphaned.has(session)) return false;
    if (!moveDialogTo(session, this.slots.uaRef.current as UserAgent)) return false;
    this.orphaned.delete(session);
    this.log('orphanedDialog.rehomed');
    return true;
  }

  /**
   * Ends an orphaned dialog here. A live socket, when the line has one again, still carries a BYE to the
   * far end; without one nothing can tell it. `announce` shows the connection-lost text (not for a hang-up
   * the user pressed).
   */
  private endOrphanLocally(session: Session, why: string, announce = true): void {
    this.orphaned.delete(session);
    this.log('orphanedDialog.endLocally', { why });
    if (session.state === SessionState.Established && moveDialogTo(session, this.slots.uaRef.current as UserAgent)) {
      session.bye().catch(() => forceTerminated(session));
    } else {
      forceTerminated(session);
    }
    if (announce) this.alert(CALL_END_REASON_LABEL.failed, CALL_ENDED_CONNECTION_LOST_MESSAGE);
  }

  private notificationTag(session: Session): string {
    return sessionIdOf(session) ?? `inv-${this.inviteArrivedAt}`;
  }

  private closeNotificationOf(session: Session): void {
    try {
      this.deps.closeNotification(this.notificationTag(session));
    } catch {
      // ignored
    }
  }

  // --- placing a call ---

  async makeCall(number: string): Promise<void> {
    const target = toSipDialTarget(number);
    if (target !== number) this.log('makeCall.normalized', { from: maskSipUserPart(number), to: maskSipUserPart(target) });
    if (this.current || this.dialWait) throw new Error(ALREADY_ACTIVE_MESSAGE);

    const wait = this.slots.waitForSipReadyRef.current;
    const canBecomeReady = () => {
      try {
        return wait?.canBecomeReady ? wait.canBecomeReady() !== false : true;
      } catch {
        return true;
      }
    };
    if (
      wait &&
      (!this.slots.uaRef.current || this.slots.sipIdentityRef.current.active === null) &&
      !isSipIdentityMismatch(this.slots) &&
      !isEngineEmergencyTarget(target) &&
      canBecomeReady()
    ) {
      const token = { cancelled: false };
      this.dialWait = token;
      this.log('makeCall.awaitSip');
      this.set.setAwaitingLine(true);
      const began = Date.now();
      let ready = false;
      try {
        ready = await wait(SIP_READY_WAIT_MS, () => token.cancelled);
      } finally {
        if (this.dialWait === token) this.dialWait = null;
        this.set.setAwaitingLine(false);
        this.log('makeCall.awaitSip.done', { ready, cancelled: token.cancelled, waitedMs: Date.now() - began });
      }
      if (token.cancelled) throw new DialCancelledError();
      if (this.current) throw new Error(ALREADY_ACTIVE_MESSAGE);
      if (!ready && !isSipIdentityMismatch(this.slots) && canBecomeReady()) throw new Error(SIP_NOT_READY_MESSAGE);
    }

    const ua = this.slots.uaRef.current;
    const identity = this.slots.sipIdentityRef.current;
    if (isEngineEmergencyTarget(target) && (!ua || identity.active === null || identity.active !== identity.desired)) {
      // The line is being rebuilt: an emergency number goes to the phone dialler, never to a failure.
      this.log('makeCall.emergency.lineNotReady');
      await maybeHandleEmergencyDial(target, 'connecting');
      throw new DialCancelledError();
    }
    if (!ua) throw new Error('SIP not connected');
    if (identity.active === null) {
      this.log('makeCall.blocked.identity', { reason: 'not-registered' });
      throw new Error('Not connected to your account yet. Please wait a moment and try again.');
    }
    if (identity.active !== identity.desired) {
      this.log('makeCall.blocked.identity', { reason: 'identity-mismatch' });
      throw new Error('Still switching accounts. Please wait for the line to reconnect before calling.');
    }
    const realm = this.slots.realmRef.current;
    const uri = UserAgent.makeURI(target.includes('@') ? `sip:${target}` : `sip:${target}@${realm}`);
    if (!target || !uri) throw new Error('Invalid target URI');

    const hide = !!this.slots.prefsRef.current.hideCallerId;
    this.publishOutgoing(number, hide);
    await this.placeOutgoing(new Inviter(ua, uri, this.outgoingOptions(hide)));
  }

  /** A withheld caller ID goes out as an anonymous From with Privacy: id; the edge still knows who calls. */
  private outgoingOptions(hide: boolean): InviterOptions {
    const realm = this.slots.realmRef.current;
    return {
      earlyMedia: true,
      ...(hide ? { params: { fromDisplayName: 'Anonymous', fromUri: `sip:anonymous@${realm}` }, extraHeaders: ['Privacy: id'] } : {}),
    };
  }

  private publishOutgoing(party: string, hide: boolean): void {
    this.set.setRemoteParty(party);
    this.set.setRemoteNumber(hide ? null : party);
    this.set.setCallContext?.(null);
    this.set.setDirection('outbound');
    this.set.setCallState('initiating');
    this.identityStage = 'none';
  }

  /**
   * Sends an outgoing call's INVITE as the current call, with its ringback, caller identity and failure
   * alert. `onRefused` hears a final failure response; a failure to send passes to the caller.
   */
  private async placeOutgoing(inviter: Inviter, onRefused?: (statusCode: number) => void): Promise<void> {
    this.slots.sessionRef.current = inviter;
    this.wireSessionEvents(inviter);
    acceptForkedAnswers(inviter, (s) => {
      this.log('makeCall.forkedAnswer.reoffer');
      void attemptIceRestart(s, { onHold: false, holdModifiers: this.deps.holdModifiers }).then((outcome) =>
        this.log('makeCall.forkedAnswer.outcome', { outcome }),
      );
    });
    this.outgoingSentAt = Date.now();
    breadcrumb('sip.timing', 't1_out');
    let settle = () => undefined as void;
    const heard = new Promise<void>((resolve) => (settle = resolve));
    this.outboundHeard = { inviter, heard };

    let ringbackStarted = false;
    const ringbackOnce = () => {
      if (ringbackStarted || this.current !== inviter) return;
      ringbackStarted = true;
      startRingback();
    };
    const applyIdentity = (response: IncomingResponse, stage: 'progress' | 'final') => {
      if (this.identityStage === 'final' || this.current !== inviter) return;
      const party = readRemoteIdentityFromResponse(response.message);
      if (party) {
        this.set.setRemoteParty(party);
        const num = readRemoteNumberFromResponse(response.message);
        if (num) {
          this.set.setRemoteNumber(num);
          this.lastKnownNumber.set(inviter, num);
        }
        this.identityStage = stage;
      }
      if (stage === 'final') this.identityStage = 'final';
    };

    try {
      await inviter.invite({
        sessionDescriptionHandlerModifiers: [codecPreferenceModifier],
        requestDelegate: {
          onTrying: () => {
            settle();
            if (this.current !== inviter) return;
            this.set.setCallState('ringing');
            ringbackOnce();
          },
          onProgress: (response) => {
            settle();
            if (this.current === inviter && inviter.state === SessionState.Establishing) this.set.setCallState('ringing');
            ringbackOnce();
            if (response.message.statusCode === 183 && response.message.body) this.watchEarlyMedia(inviter);
            applyIdentity(response, 'progress');
          },
          onAccept: (response) => {
            settle();
            stopRingback();
            breadcrumb('sip.timing', 't4_out', { ms: Date.now() - this.outgoingSentAt });
            applyIdentity(response, 'final');
          },
          onReject: (response) => {
            settle();
            onRefused?.(response.message.statusCode ?? 0);
            const a = sipRejectUserAlert(response.message.statusCode, readReasonHeaders(response.message));
            if (a) {
              this.rejectShown.add(inviter);
              this.alert(a.title, a.message);
            }
          },
        },
      });
    } catch (error) {
      settle();
      if (this.current === inviter) {
        this.slots.sessionRef.current = null;
        this.set.setCallState('idle');
        this.clearParty();
      }
      stopRingback();
      if (this.rejectShown.has(inviter)) throw new CallFailureShownError(error);
      throw error;
    }
  }

  /**
   * Resolves once the call just placed has been answered by the edge or the far end (past any
   * challenge: a provisional or a final response), or after limitMs: on a fast link its first screen
   * is drawn after that exchange rather than in its way. It answers whether that call is still on: one
   * refused at once (busy, do-not-disturb) has ended by then, and has no call screen to open.
   */
  whenOutboundHeard(limitMs: number): Promise<boolean> {
    const o = this.outboundHeard;
    if (!o || this.current !== o.inviter) return Promise.resolve(false);
    return new Promise<boolean>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        resolve(this.current === o.inviter);
      };
      const timer = setTimeout(done, limitMs);
      void o.heard.then(done);
    });
  }

  private watchEarlyMedia(session: Session): void {
    if (this.earlyMediaWatched.has(session)) return;
    this.earlyMediaWatched.add(session);
    const began = Date.now();
    const timer = setInterval(() => {
      if (this.current !== session || session.state !== SessionState.Establishing || Date.now() - began > EARLY_MEDIA_MAX_MS) {
        clearInterval(timer);
        return;
      }
      const pc = peerConnectionOf(session);
      watchPeerConnection(pc);
      const receiver = pc?.getReceivers().find((r) => r.track?.kind === 'audio');
      if (!receiver) return;
      // the far end's early audio (announcements, network ringback) is heard, not only counted
      playConnectionAudio(pc);
      receiver.getStats().then(
        (stats) => {
          let packets = 0;
          stats.forEach((s: { type?: string; kind?: string; mediaType?: string; packetsReceived?: number }) => {
            if (s.type === 'inbound-rtp' && (s.kind === 'audio' || s.mediaType === 'audio')) packets = Math.max(packets, s.packetsReceived ?? 0);
          });
          if (packets > 0 && this.current === session && session.state === SessionState.Establishing) {
            clearInterval(timer);
            stopRingback();
            this.log('earlyMedia.flowing', { packets, elapsedMs: Date.now() - began });
          }
        },
        () => undefined,
      );
    }, EARLY_MEDIA_POLL_MS);
  }

  // --- receiving a call ---

  handleInvite(invitation: Invitation): void {
    // an offer no voice call can answer is refused before anything rings or is shown
    const offer = sdpOfferVerdict(invitation.request.body, invitation.request.getHeader('Content-Type'));
    if (offer !== 'ok') {
      this.log('onInvite.offer.refused', { offer });
      invitation.reject(OFFER_REFUSALS[offer]).catch(() => undefined);
      return;
    }
    this.clearMarkers();
    const cur0 = this.current;
    if (cur0 && cur0.state === SessionState.Established && isReplacedBy(cur0, replacesOf(invitation))) {
      this.takeOverReplaced(cur0, invitation);
      return;
    }
    if (this.slots.prefsRef.current.doNotDisturb) {
      this.log('onInvite.dnd.reject');
      invitation.reject({ statusCode: 486, reasonPhrase: 'Busy Here' }).catch(() => undefined);
      return;
    }
    const caller = remoteNumberFromInvitation(invitation);
    const pushCallId = lastPushWakeCallId();
    if (this.declineLatch && latchMatchesInvite(this.declineLatch.key, caller, pushCallId)) {
      const reason = this.declineLatch.reason;
      this.disarmDeclineLatch();
      this.log('onInvite.preInviteDecline.reject');
      invitation.reject(this.deps.getInboundEndRejectOptions(reason ?? '')).catch(() => undefined);
      return;
    }
    const cur = this.current;
    if (
      cur &&
      cur.state !== SessionState.Terminated &&
      (cur.state !== SessionState.Terminating || !!this.slots.heldSessionRef.current)
    ) {
      this.waiting.receive(invitation);
      return;
    }
    // The answer's connection gathers while the call rings.
    prepareCallMedia(invitation.userAgent);
    if (this.slots.prefsRef.current.vibrateOnCall) {
      try {
        this.deps.haptic?.();
      } catch {
        // nothing is felt on the desktop
      }
    }
    this.set.setRemoteParty(formatRemoteParty(invitation));
    this.set.setRemoteNumber(caller);
    this.set.setCallContext?.(callContextFromSession(invitation));
    this.set.setDirection('inbound');
    this.set.setCallState('ringing');
    this.slots.sessionRef.current = invitation;
    this.lastKnownNumber.set(invitation, caller);
    this.wireSessionEvents(invitation);
    this.inviteArrivedAt = Date.now();
    breadcrumb('sip.timing', 't1');

    if (this.answerLatch) {
      const key = this.answerLatch.key;
      // An answer pressed while nothing rang carries no call identity on the desktop; applying it to
      // whatever rings next would connect an unrelated caller with the microphone live, so such a
      // latch is dropped and the call rings normally.
      const identified = !!key.callId || !!key.callerKey;
      if (!identified) {
        this.log('onInvite.answerLatch.unidentified.dropped');
        this.disarmAnswerLatch();
      } else if (latchMatchesInvite(key, caller, pushCallId)) {
        this.disarmAnswerLatch();
        this.localAccept = invitation;
        this.accepted.add(invitation);
        breadcrumb('sip.timing', 't2');
        invitation.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] }).catch((e) => {
          if (this.localAccept === invitation) this.localAccept = null;
          this.onAnswerFailure(e, 'onInvite-auto-accept', invitation);
        });
        return;
      }
    }
    startInboundRing();
    const party = formatRemoteParty(invitation);
    try {
      this.deps.notify({
        title: 'Incoming call',
        body: party,
        tag: this.notificationTag(invitation),
        onClick: () => {
          try {
            window.focus();
          } catch {
            // ignored
          }
        },
      });
    } catch {
      // ignored
    }
    if (this.deps.isDesktopShell()) this.deps.focusMainWindow().catch(() => undefined);
  }

  /**
   * The far end of an attended transfer replaces the call the user is on: the new leg is answered in its
   * place (the user already took this call) and the old one ended once the new one is up.
   */
  private takeOverReplaced(old: Session, invitation: Invitation): void {
    this.log('onInvite.replaces');
    const oldParty = formatRemoteParty(old as never);
    const oldNumber = remoteNumberFromInvitation(old as never);
    this.set.setRemoteParty(formatRemoteParty(invitation));
    this.set.setRemoteNumber(remoteNumberFromInvitation(invitation));
    this.set.setCallContext?.(callContextFromSession(invitation));
    this.set.setDirection('inbound');
    this.slots.sessionRef.current = invitation;
    this.lastKnownNumber.set(invitation, remoteNumberFromInvitation(invitation));
    this.wireSessionEvents(invitation);
    this.inviteArrivedAt = Date.now();
    this.localAccept = invitation;
    this.accepted.add(invitation);
    invitation.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] }).then(
      () => old.bye().catch((e) => report(e, { tags: { sipPhase: 'replaces-bye' } })),
      (e) => {
        if (this.localAccept === invitation) this.localAccept = null;
        report(e, { tags: { sipPhase: 'replaces-accept' } });
        if (this.current !== invitation || old.state !== SessionState.Established) return;
        // The replacement failed: the user stays on the call they had.
        this.slots.sessionRef.current = old;
        this.set.setRemoteParty(oldParty);
        this.set.setRemoteNumber(oldNumber);
        this.set.setCallState('established');
        playCallAudio(old);
      },
    );
  }

  // --- transfers asked by the far end (referral.ts) ---

  private onRefer(session: Session, referral: Referral): void {
    const verdict = referVerdict({
      isCurrent: this.current === session,
      state: session.state,
      consultRunning: !!this.slots.consultSessionRef.current,
      target: referTargetOf(referral),
      realm: this.slots.realmRef.current,
    });
    if (verdict !== 'follow') {
      this.log('onRefer.refused', { reason: verdict });
      referral.reject(REFER_REFUSAL).catch(() => undefined);
      return;
    }
    referral.accept().then(
      () => this.followReferral(session, referral),
      (e) => report(e, { tags: { sipPhase: 'refer-accept' } }),
    );
  }

  /** Calls the transfer target as any outgoing call; the referred call stays until the new one is up. */
  private followReferral(referred: Session, referral: Referral): void {
    if (this.current !== referred || referred.state !== SessionState.Established) return;
    const hide = !!this.slots.prefsRef.current.hideCallerId;
    const target = referral.referTo.uri;
    const party = target.user ?? '';
    this.log('onRefer.followed', { target: maskSipUserPart(party), replaces: !!referral.replaces });
    let inviter: Inviter;
    try {
      inviter = referral.makeInviter(this.outgoingOptions(hide));
    } catch (e) {
      report(e, { tags: { sipPhase: 'refer-follow' } });
      return;
    }
    const heldLocally = this.slots.isOnHoldRef.current;
    this.referrals.add(inviter, referred, heldLocally);
    // The user's voice leaves the referred call now; its far end hears nothing more of them.
    applyHeldMedia(referred, true, this.slots.isMutedRef.current);
    this.disarmWatchdogs();
    if (heldLocally) {
      this.slots.isOnHoldRef.current = false;
      this.set.setIsOnHold(false);
    }
    this.publishOutgoing(party, hide);
    // a 487 answers the user's own cancel, not a refusal by the target
    this.placeOutgoing(inviter, (code) => code !== 487 && this.referrals.markFailed(inviter)).catch((e) => {
      report(e, { tags: { sipPhase: 'refer-follow' } });
      const after = this.referrals.ended(inviter);
      if (after && 'restore' in after) this.restoreReferred(after.restore, after.heldLocally);
      else if (referred.state === SessionState.Established) this.restoreReferred(referred, heldLocally);
    });
  }

  /** The transfer target could not be reached: the user is back on the call that asked for it. */
  private restoreReferred(session: Session, heldLocally: boolean): void {
    if (session.state !== SessionState.Established) return;
    this.log('onRefer.restored');
    stopRingback();
    this.slots.sessionRef.current = session;
    this.set.setRemoteParty(formatRemoteParty(session as never));
    this.set.setRemoteNumber(remoteNumberFromInvitation(session as never));
    this.set.setCallContext?.(callContextFromSession(session));
    this.set.setDirection(isInviter(session) ? 'outbound' : 'inbound');
    this.set.setCallState('established');
    this.slots.isOnHoldRef.current = heldLocally;
    this.set.setIsOnHold(heldLocally);
    applyHeldMedia(session, heldLocally, this.slots.isMutedRef.current);
    const pc = peerConnectionOf(session);
    this.armWatchdogs(session, pc);
    playConnectionAudio(pc);
    if (pc) {
      const tracks = pc.getSenders().map((s) => s.track).filter((t): t is MediaStreamTrack => !!t);
      this.slots.localStreamRef.current = tracks.length ? { getTracks: () => tracks } : null;
    }
  }

  // --- call waiting (callWaiting.ts) ---

  declinePending(reason?: 'unanswered'): void {
    this.waiting.declinePending(reason);
  }
  acceptPendingEndActive(): Promise<void> {
    return this.waiting.acceptPendingEndActive();
  }
  acceptPendingHoldActive(options?: { keepHeldOnActiveEnd?: boolean }): Promise<void> {
    return this.waiting.acceptPendingHoldActive(options);
  }
  endHeldCall(): void {
    this.waiting.endHeldCall();
  }
  keepHeldCallOnActiveEnd(): void {
    this.waiting.keepHeldCallOnActiveEnd();
  }

  // --- session states ---

  wireSessionEvents(session: Session): void {
    if (this.wired.has(session)) return;
    this.wired.add(session);
    const previous = session.delegate?.onInvite;
    session.delegate = {
      ...session.delegate,
      onInvite: (request, response, statusCode) => {
        previous?.call(session.delegate, request, response, statusCode);
        if (statusCode !== 200 || this.current !== session) return;
        const line = connectedLineFromRequest(request);
        if (!line || !line.number) return;
        if (sameCallerNumber(line.number, this.lastKnownNumber.get(session) ?? null)) return;
        this.set.setRemoteParty(line.party);
        this.set.setRemoteNumber(line.number);
        this.lastKnownNumber.set(session, line.number);
      },
      onRefer: (referral) => this.onRefer(session, referral),
    };
    session.stateChange.addListener((state) => {
      breadcrumb('sip', `session ${state}`, { callId: sessionIdOf(session) });
      switch (state) {
        case SessionState.Establishing:
          if (this.current !== session) return;
          // A call placed rings from the edge's first answer (onTrying, onProgress), not from its INVITE
          // leaving: its screen is then drawn after the edge's challenge instead of holding it up.
          if (!isInviter(session)) this.set.setCallState('ringing');
          stopInboundRing();
          return;
        case SessionState.Established:
          this.onEstablished(session);
          return;
        case SessionState.Terminating:
          this.onTerminating(session);
          return;
        case SessionState.Terminated:
          this.onTerminated(session);
          return;
        default:
          return;
      }
    });
  }

  private onEstablished(session: Session): void {
    if (this.localAccept === session) this.localAccept = null;
    if (this.current !== session) return;
    this.set.setCallState('established');
    stopInboundRing();
    stopRingback();
    const pc = peerConnectionOf(session);
    setMuted(pc, this.slots.isMutedRef.current);
    breadcrumb('sip.timing', isInviter(session) ? 't5_out' : 't5', { ms: Date.now() - (isInviter(session) ? this.outgoingSentAt : this.inviteArrivedAt) });
    watchPeerConnection(pc);
    watchOutboundRtp(pc, () => this.current === session && session.state === SessionState.Established, Date.now());
    if (!isInviter(session)) watchFirstInboundPacket(pc, this.inviteArrivedAt);
    this.armWatchdogs(session, pc);
    noteCallEstablished(session);
    try {
      // while a consult leg is up the user talks to its party; the call comes back to the ear after it
      if (!this.slots.consultSessionRef.current) playConnectionAudio(pc);
    } catch (e) {
      report(e, { tags: { sipPhase: 'remote-audio' } });
    }
    const replaced = this.referrals.takeOver(session);
    if (replaced) {
      this.log('referral.connected');
      replaced.bye().catch((e) => breadcrumb('sip', 'referred call BYE failed', { error: String(e) }));
    }
    this.closeNotificationOf(session);
    void startAudio().catch(() => undefined);
    if (this.slots.prefsRef.current.defaultSpeakerMode) {
      setSpeaker(true);
      this.set.setIsSpeaker(true);
    }
    if (pc) {
      const tracks = pc.getSenders().map((s) => s.track).filter((t): t is MediaStreamTrack => !!t);
      if (tracks.length) this.slots.localStreamRef.current = { getTracks: () => tracks };
    }
  }

  private onTerminating(session: Session): void {
    if (session === this.slots.heldSessionRef.current && session !== this.current) return;
    if (this.current !== session) {
      this.log('terminating.staleSession.skipped');
      return;
    }
    this.set.setCallState('terminating');
    this.disarmWatchdogs();
    stopRingback();
    stopInboundRing();
    const dialog = session.dialog as unknown as { ackWait?: boolean } | undefined;
    if (!this.slots.heldSessionRef.current && dialog?.ackWait) {
      this.log('terminating.ackWait.localTeardown');
      if (this.hangupFallback) clearTimeout(this.hangupFallback);
      this.hangupFallback = null;
      this.idleReset(true);
    }
  }

  private onTerminated(session: Session): void {
    emitCallSessionTerminated(sessionIdOf(session));
    if (this.droppedInbound.has(session) && this.current !== session) {
      this.log('terminated.droppedInbound.skipped');
      if (this.localAccept === session) this.localAccept = null;
      return;
    }
    if (session === this.slots.heldSessionRef.current && session !== this.current) {
      this.waiting.onHeldTerminated(session);
      return;
    }
    if (session !== this.current && this.referrals.isReferredAway(session)) {
      this.log('terminated.referredAway');
      return;
    }
    if (this.current === session && this.referrals.has(session)) {
      // SIP.js ends a refused call before it hands over the refusal: decide once that has been read.
      queueMicrotask(() => this.afterReferralCall(session));
      return;
    }
    this.endCurrent(session);
  }

  /** The call placed for a REFER ended: back to the referred call when the target refused, else over. */
  private afterReferralCall(session: Session): void {
    if (this.current !== session) return;
    const after = this.referrals.ended(session);
    if (after && 'restore' in after) {
      if (this.localAccept === session) this.localAccept = null;
      if (this.hangupFallback) clearTimeout(this.hangupFallback);
      this.hangupFallback = null;
      this.restoreReferred(after.restore, after.heldLocally);
      return;
    }
    if (after) after.end.bye().catch(() => undefined);
    this.endCurrent(session);
  }

  private endCurrent(session: Session): void {
    if (this.current === session && this.slots.heldSessionRef.current && this.waiting.onActiveTerminatedWithHeld()) {
      if (this.localAccept === session) this.localAccept = null;
      return;
    }
    if (this.current !== session) {
      if (this.current === null && !this.wired.has(session)) return;
      if (this.current !== null) {
        this.log('terminated.staleSession.skipped');
        this.closeNotificationOf(session);
        report('stale-session terminated late — teardown skipped', { level: 'info' });
      }
      if (this.localAccept === session) this.localAccept = null;
      return;
    }
    if (this.localAccept === session) this.localAccept = null;
    if (this.hangupFallback) clearTimeout(this.hangupFallback);
    this.hangupFallback = null;
    breadcrumb('sip', 'call ended');
    this.identityStage = 'none';
    this.idleReset(true);
    this.closeNotificationOf(session);
  }

  // --- answering ---

  async answer(): Promise<void> {
    if (this.answerInFlight) {
      breadcrumb('sip', 'answer skipped: in flight');
      return;
    }
    this.answerInFlight = true;
    try {
      const session = this.current;
      if (!session || !isInvitation(session)) {
        if (this.ringingEndedElsewhere) return;
        this.armAnswerLatch();
        return;
      }
      if (this.accepted.has(session) || session.state !== SessionState.Initial) {
        breadcrumb('sip', 'answer skipped: already accepted');
        return;
      }
      if (!(await requestMicPermission('answer'))) return;
      if (session.state !== SessionState.Initial) return;
      this.localAccept = session;
      this.accepted.add(session);
      try {
        await session.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] });
      } catch (e) {
        if (this.localAccept === session) this.localAccept = null;
        this.onAnswerFailure(e, 'manual-answer', session);
      }
    } finally {
      this.answerInFlight = false;
    }
  }

  private onAnswerFailure(error: unknown, phase: string, session: Session): void {
    if (isClientMediaEnvironmentError(error)) breadcrumb('sip', `answer failed: ${phase}`, { name: (error as Error)?.name }, 'warning');
    else report(error, { tags: { sipPhase: phase } });
    const text = error instanceof Error ? error.message : String(error);
    if (/invalid session state/i.test(text)) return;
    if (session.state === SessionState.Established) {
      breadcrumb('sip', 'answer failure after establishment ignored');
      return;
    }
    if (isMicPermissionDeniedError(error)) {
      showMicBlockedAlert('answer');
      return;
    }
    this.alert(
      'Call not connected',
      isMissingDtlsFingerprintError(error)
        ? CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE
        : 'The call could not be connected. Ask the caller to try again.',
    );
  }

  private armAnswerLatch(): void {
    this.disarmDeclineLatch();
    if (this.answerLatch) clearTimeout(this.answerLatch.timer);
    markPreInviteAnswered();
    const key = resolvePreInviteLatchKey();
    const timer = setTimeout(() => {
      if (this.answerLatch && isPreInviteAnswered()) emitAnswerFailureEvent({ type: 'connect-deadline' });
      this.answerLatch = null;
      clearPreInviteAnswered();
    }, preInviteAnswerTtlMs());
    this.answerLatch = { key, timer };
    this.log('answer.preInvite.latched', { identified: !!key.callId || !!key.callerKey });
    emitPreInviteAnswer();
  }

  private disarmAnswerLatch(): void {
    if (this.answerLatch) clearTimeout(this.answerLatch.timer);
    this.answerLatch = null;
    clearPreInviteAnswered();
  }

  private disarmDeclineLatch(): void {
    if (this.declineLatch) clearTimeout(this.declineLatch.timer);
    this.declineLatch = null;
  }

  // --- ending ---

  hangup(): void {
    if (this.dialWait) {
      this.dialWait.cancelled = true;
      this.dialWait = null;
      this.log('makeCall.awaitSip.cancelled', { reason: 'hangup' });
    }
    const session = this.current;
    // An orphaned call goes out with a BYE through the line's new socket when there is one; otherwise it
    // ends here. Either way the user ended it, so no connection-lost text follows.
    if (session && this.orphaned.has(session) && !this.rehomeOrphan(session)) {
      this.endOrphanLocally(session, 'user-hangup', false);
      return;
    }
    if (session) {
      if (this.hangupFallback) clearTimeout(this.hangupFallback);
      this.hangupFallback = setTimeout(() => {
        this.hangupFallback = null;
        if (this.current !== session) return;
        breadcrumb('sip', 'hangup fallback teardown', undefined, 'debug');
        report('sip-call-fallback-teardown', { level: 'debug' });
        this.idleReset(false);
      }, HANGUP_FALLBACK_MS);
      switch (session.state) {
        case SessionState.Initial:
        case SessionState.Establishing:
          if (isInviter(session)) session.cancel().catch(() => undefined);
          else if (isInvitation(session)) {
            const options: Outcome = this.deps.getInboundEndRejectOptions(this.hangupReason ?? '');
            session.reject(options).catch(() => undefined);
          }
          return;
        case SessionState.Established:
          session.bye().catch((e) => report(e, { tags: { sipPhase: 'bye' } }));
          return;
        default:
          return;
      }
    }
    if (isPreInviteAnswered()) {
      this.clearPendingPreInviteLatches();
      clearPreInviteAnswered();
      bumpAnswerEpoch();
      emitAnswerFailureEvent({ type: 'pre-invite-ended' });
    }
  }

  declineInbound(reason?: 'unanswered'): void {
    const r = reason === 'unanswered' ? 'unanswered' : null;
    if (this.current) {
      this.hangupReason = r;
      try {
        this.hangup();
      } finally {
        this.hangupReason = null;
      }
      notifyUserDeclinedInbound();
      return;
    }
    if (this.teardownInFlight) return;
    this.disarmAnswerLatch();
    this.disarmDeclineLatch();
    const timer = setTimeout(() => {
      this.declineLatch = null;
    }, PRE_INVITE_DECLINE_TTL_MS);
    this.declineLatch = { key: resolvePreInviteLatchKey(), reason: r, timer };
    notifyUserDeclinedInbound();
  }

  // --- hooks for the mobile call integration ---

  endRingingInboundLocally(options: { cancelSentAt?: number } = {}): boolean {
    const s = this.current;
    if (!s || !isInvitation(s) || s.state !== SessionState.Initial || this.accepted.has(s)) return false;
    if (this.answerInFlight || this.localAccept || this.answerLatch || isPreInviteAnswered()) return false;
    if (this.slots.heldSessionRef.current || this.waiting.pendingInvitation) return false;
    const c = options.cancelSentAt;
    if (typeof c === 'number' && Number.isFinite(c) && c > 0 && this.inviteArrivedAt > c) return false;
    this.droppedInbound.add(s);
    this.ringingEndedElsewhere = true;
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    this.ringingEndedTimer = setTimeout(() => {
      this.ringingEndedElsewhere = false;
      this.ringingEndedTimer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
    this.slots.sessionRef.current = null;
    this.inviteArrivedAt = 0;
    stopInboundRing();
    this.set.setCallState('idle');
    this.clearParty();
    this.closeNotificationOf(s);
    return true;
  }

  disarmTeardownInFlight(): void {
    this.clearMarkers();
  }

  isLocalAcceptInFlight(): boolean {
    return !!this.localAccept;
  }

  hasOutboundSession(): boolean {
    return isInviter(this.current);
  }

  getCallSessionIds(): CallSessionIds {
    return {
      active: sessionIdOf(this.current),
      held: sessionIdOf(this.slots.heldSessionRef.current),
      pending: sessionIdOf(this.waiting.pendingInvitation),
    };
  }

  clearPendingPreInviteLatches(): void {
    if (!this.answerLatch && !this.declineLatch && !isPreInviteAnswered()) return;
    this.disarmAnswerLatch();
    this.disarmDeclineLatch();
  }

  /** Test view. */
  get latches() {
    return { answer: !!this.answerLatch, decline: !!this.declineLatch, teardownInFlight: this.teardownInFlight };
  }
}
