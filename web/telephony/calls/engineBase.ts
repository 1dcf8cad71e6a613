// The call engine's state and the helpers its layers share: the current call, markers and idle reset, the
// recovery watchdogs and the orphaned calls. The layers above add placing, receiving, the session states and
// answering and ending; `CallEngine` is the one that is built.
import { SessionState, UserAgent, type Session } from 'sip.js';
import { releaseStream, stopAudio, stopRingback } from '../media/callAudio';
import { forgetHeardConnection } from '../media/remoteAudio';
import { onSipLineHealthChange, onSipTransportLost } from '../line/lineReadiness';
import { latchNamesCall, onPreInviteCallCancelled, TEARDOWN_IN_FLIGHT_TTL_MS, type LatchKey } from './wake/preInvite';
import { CALL_END_REASON_LABEL } from '../sipErrors';
import { CallWaiting } from './callWaiting';
import { ReferralBook } from './referral';
import { startIceWatchdog, type WatchdogHost } from '../recovery/iceRestart';
import { firstAudioReceiver, startMediaStallWatchdog } from '../recovery/mediaStall';
import { moveDialogTo } from '../recovery/rehome';
import {
  CALL_ENDED_CONNECTION_LOST_MESSAGE,
  forceTerminated,
  handleTransportLoss,
  type TransportLossHost,
} from '../recovery/transportLoss';
import { report } from '../diagnostics/telemetry';
import type { SipLog } from '../types';
import {
  emitCallSessionTerminated,
  sessionIdOf,
  type EngineSlots,
  type EngineSetters,
  type EngineDeps,
  stopInboundRing,
} from './callEngineShared';

export abstract class EngineBase {
  protected answerInFlight = false;
  protected accepted = new WeakSet<Session>();
  protected dialWait: { cancelled: boolean } | null = null;
  protected localAccept: Session | null = null;
  protected droppedInbound = new WeakSet<Session>();
  protected ringingEndedElsewhere = false;
  protected ringingEndedTimer: ReturnType<typeof setTimeout> | null = null;
  protected identityStage: 'none' | 'progress' | 'final' = 'none';
  protected hangupFallback: ReturnType<typeof setTimeout> | null = null;
  protected answerLatch: { key: LatchKey; timer: ReturnType<typeof setTimeout> } | null = null;
  protected declineLatch: { key: LatchKey; reason: 'unanswered' | null; timer: ReturnType<typeof setTimeout> } | null = null;
  protected hangupReason: 'unanswered' | null = null;
  protected teardownInFlight = false;
  protected teardownTimer: ReturnType<typeof setTimeout> | null = null;
  protected earlyMediaWatched = new WeakSet<Session>();
  protected wired = new WeakSet<Session>();
  protected rejectShown = new WeakSet<Session>();
  protected readonly referrals = new ReferralBook();
  protected lastKnownNumber = new WeakMap<Session, string | null>();
  readonly waiting: CallWaiting;
  protected inviteArrivedAt = 0;
  protected outgoingSentAt = 0;
  // Settles once the call being placed is first answered (provisionally or finally) by the edge or far end.
  protected outboundHeard: { inviter: Session; heard: Promise<void> } | null = null;
  protected unsubscribers: Array<() => void> = [];
  /** Calls ended here before their Terminated arrived (a BYE answered late, an ACK still awaited). */
  protected endedLocally = new WeakSet<Session>();
  /** Calls whose signalling path died while their media still flows; they end locally. */
  protected orphaned = new WeakSet<Session>();
  protected stopWatchdogs: (() => void) | null = null;

  constructor(
    protected readonly slots: EngineSlots,
    protected readonly set: EngineSetters,
    protected readonly log: SipLog,
    protected readonly deps: EngineDeps,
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

  protected get current(): Session | null {
    return this.slots.sessionRef.current;
  }

  protected alert(title: string, message?: string): void {
    try {
      this.deps.infoAlert(title, message);
    } catch {
      // ignored
    }
  }

  protected setTeardownMarker(): void {
    this.teardownInFlight = true;
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    this.teardownTimer = setTimeout(() => {
      this.teardownInFlight = false;
      this.teardownTimer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
  }

  protected clearMarkers(): void {
    this.teardownInFlight = false;
    this.ringingEndedElsewhere = false;
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    this.teardownTimer = null;
    this.ringingEndedTimer = null;
  }

  protected clearParty(): void {
    this.set.setRemoteParty(null);
    this.set.setRemoteNumber(null);
    this.set.setCallContext?.(null);
    this.set.setDirection(null);
  }

  /** Returns the telephony state to idle. */
  protected idleReset(withTeardownMarker: boolean): void {
    this.disarmWatchdogs();
    this.set.setCallState('idle');
    this.clearParty();
    this.set.setIsMuted(false);
    this.set.setIsSpeaker(false);
    this.set.setIsOnHold(false);
    stopRingback();
    stopInboundRing();
    stopAudio();
    forgetHeardConnection();
    releaseStream(this.slots.localStreamRef.current);
    this.slots.localStreamRef.current = null;
    this.slots.sessionRef.current = null;
    this.outboundHeard = null;
    if (withTeardownMarker) this.setTeardownMarker();
  }

  /**
   * Ends the current call here without waiting for its Terminated: a call on hold takes its place (as
   * when the far end answers), otherwise the telephony state returns to idle. Its late end changes nothing.
   */
  protected endCurrentLocally(session: Session, withTeardownMarker: boolean): void {
    this.endedLocally.add(session);
    if (this.localAccept === session) this.localAccept = null;
    if (this.slots.heldSessionRef.current && this.waiting.onActiveTerminatedWithHeld()) return;
    this.idleReset(withTeardownMarker);
  }

  // --- recovery ---

  protected watchdogHost(): WatchdogHost {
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

  protected lossHost(): TransportLossHost {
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

  protected armWatchdogs(session: Session, pc: RTCPeerConnection | undefined): void {
    this.disarmWatchdogs();
    if (!pc) return;
    const host = this.watchdogHost();
    const stops = [startIceWatchdog(session, pc, host)];
    if (firstAudioReceiver(pc)) stops.push(startMediaStallWatchdog(session, pc, host));
    this.stopWatchdogs = () => stops.forEach((s) => s());
  }

  protected disarmWatchdogs(): void {
    this.stopWatchdogs?.();
    this.stopWatchdogs = null;
  }

  /**
   * Moves the current call, when its signalling path died, onto the line's agent once that one is up again:
   * the call is signalled as any other from then on (the far end's BYE ends it, a hang-up sends BYE).
   */
  protected rehomeOrphan(session: Session | null = this.current): boolean {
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
  protected endOrphanLocally(session: Session, why: string, announce = true): void {
    this.orphaned.delete(session);
    this.log('orphanedDialog.endLocally', { why });
    if (session.state === SessionState.Established && moveDialogTo(session, this.slots.uaRef.current as UserAgent)) {
      session.bye().catch(() => forceTerminated(session));
    } else {
      forceTerminated(session);
    }
    if (announce) this.alert(CALL_END_REASON_LABEL.failed, CALL_ENDED_CONNECTION_LOST_MESSAGE);
  }

  protected notificationTag(session: Session): string {
    return sessionIdOf(session) ?? `inv-${this.inviteArrivedAt}`;
  }

  protected closeNotificationOf(session: Session): void {
    try {
      this.deps.closeNotification(this.notificationTag(session));
    } catch {
      // ignored
    }
  }

  // Defined by the layers above, which this one calls.
  protected abstract disarmDeclineLatch(): void;
  abstract wireSessionEvents(session: Session): void;
  protected abstract disarmAnswerLatch(): void;
  protected abstract onAnswerFailure(error: unknown, phase: string, session: Session): void;
}
