// The call engine: places outgoing calls, decides every incoming INVITE, answers, declines and ends calls,
// hands a second inbound call to call waiting and returns the telephony state to idle. One object over
// parts that own their state: the outgoing dial, the incoming INVITE, the session states, call waiting,
// the far end's transfers, the recovery, the pre-INVITE latches, the teardown markers and the local accepts.
import { SessionState, type Invitation, type Session } from 'sip.js';
import { releaseStream, requestMicPermission, showMicBlockedAlert, stopAudio, stopRingback } from '../media/callAudio';
import { forgetHeardConnection } from '../media/remoteAudio';
import {
  bumpAnswerEpoch,
  clearPreInviteAnswered,
  emitAnswerFailureEvent,
  isPreInviteAnswered,
  notifyUserDeclinedInbound,
} from './wake/preInvite';
import { CALL_END_REASON_LABEL } from '../sipAnswers';
import {
  CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE,
  isClientMediaEnvironmentError,
  isMicPermissionDeniedError,
  isMissingDtlsFingerprintError,
} from '../mediaFailures';
import { codecPreferenceModifier } from '../media/holdSdp';
import { CALL_ENDED_CONNECTION_LOST_MESSAGE } from '../recovery/transportLoss';
import { breadcrumb, report } from '../diagnostics/telemetry';
import type { SipDispatch } from '../sipState';
import type { CallSessionIds, SipLog } from '../types';
import {
  emitCallSessionTerminated,
  sessionIdOf,
  stopInboundRing,
  isInvitation,
  isInviter,
  type EngineDeps,
  type EngineSlots,
  type Outcome,
} from './callEngineShared';
import { CallRecovery } from './callRecovery';
import { CallSessionStates } from './callSessionStates';
import { CallWaiting } from './callWaiting';
import { FarEndReferrals } from './farEndReferrals';
import { IncomingCalls } from './incomingCalls';
import { LocalAccepts } from './localAccepts';
import { OutgoingCalls } from './outgoingCalls';
import { PreInviteLatches } from './preInviteLatches';
import { ReferralBook } from './referral';
import { TeardownMarkers } from './teardownMarkers';

export class CallEngine {
  private readonly waiting: CallWaiting;
  private readonly outgoing: OutgoingCalls;
  private readonly incoming: IncomingCalls;
  private readonly states: CallSessionStates;
  private readonly farEnd: FarEndReferrals;
  private readonly recovery: CallRecovery;
  private readonly preInvite: PreInviteLatches;
  private readonly markers = new TeardownMarkers();
  private readonly accepts = new LocalAccepts();
  private answerInFlight = false;
  /** 'unanswered' only while declineInbound runs its hang-up. */
  private hangupReason: 'unanswered' | null = null;
  /** Calls the user ended with hangup; an answer still being prepared for one fails as their own doing. */
  private endedByUser = new WeakSet<Session>();
  /** Ringing calls dropped here for a native call screen; their late end changes nothing. */
  private droppedInbound = new WeakSet<Session>();

  constructor(
    private readonly slots: EngineSlots,
    private readonly dispatch: SipDispatch,
    private readonly log: SipLog,
    private readonly deps: EngineDeps,
  ) {
    const alert = (title: string, message?: string) => this.alert(title, message);
    const wire = (session: Session) => this.states.wireSessionEvents(session);
    const rememberNumber = (session: Session, number: string | null) => this.states.rememberNumber(session, number);
    const referrals = new ReferralBook();
    this.preInvite = new PreInviteLatches(log);
    this.waiting = new CallWaiting({
      sessionRef: slots.sessionRef,
      heldSessionRef: slots.heldSessionRef,
      consultSessionRef: slots.consultSessionRef,
      stateRef: slots.stateRef,
      dispatch,
      log,
      alert,
      rejectOptions: (reason) => deps.getInboundEndRejectOptions(reason),
      wire,
      clearCallTimers: () => this.states.cancelHangupFallback(),
      emitTerminated: (session) => emitCallSessionTerminated(sessionIdOf(session)),
    });
    this.recovery = new CallRecovery({
      current: () => this.current,
      held: () => slots.heldSessionRef.current,
      consult: () => slots.consultSessionRef.current,
      waiting: () => this.waiting.pendingInvitation,
      clearWaiting: () => this.waiting.forgetPending(),
      isOnHold: () => slots.stateRef.current.isOnHold,
      agent: () => slots.uaRef.current,
      holdModifiers: deps.holdModifiers,
      idleReset: () => this.idleReset(true),
      showConnectionLost: () => alert(CALL_END_REASON_LABEL.failed, CALL_ENDED_CONNECTION_LOST_MESSAGE),
      log,
    });
    this.outgoing = new OutgoingCalls({ slots, dispatch, log, alert, holdModifiers: deps.holdModifiers, wire, rememberNumber });
    this.incoming = new IncomingCalls({
      slots,
      dispatch,
      log,
      deps,
      latches: this.preInvite,
      accepts: this.accepts,
      waiting: this.waiting,
      clearMarkers: () => this.markers.clear(),
      wire,
      rememberNumber,
      onAnswerFailure: (error, phase, session) => this.onAnswerFailure(error, phase, session),
    });
    this.farEnd = new FarEndReferrals({ slots, dispatch, log, referrals, outgoing: this.outgoing, recovery: this.recovery });
    this.states = new CallSessionStates({
      slots,
      dispatch,
      log,
      waiting: this.waiting,
      referrals,
      farEnd: this.farEnd,
      recovery: this.recovery,
      accepts: this.accepts,
      inviteArrivedAt: () => this.incoming.arrivedAt,
      outgoingSentAt: () => this.outgoing.lastSentAt,
      isDroppedInbound: (session) => this.droppedInbound.has(session),
      closeNotificationOf: (session) => this.incoming.closeNotificationOf(session),
      idleReset: (withTeardownMarker) => this.idleReset(withTeardownMarker),
      outgoingEnded: () => this.outgoing.callEnded(),
    });
  }

  dispose(): void {
    this.outgoing.dispose();
    this.preInvite.dispose();
    this.markers.dispose();
    this.states.cancelHangupFallback();
    this.recovery.dispose();
    this.waiting.dispose();
  }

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

  /** Returns the telephony state to idle. */
  private idleReset(withTeardownMarker: boolean): void {
    this.recovery.disarmWatchdogs();
    this.dispatch({ type: 'callEnded' });
    stopRingback();
    stopInboundRing();
    stopAudio();
    forgetHeardConnection();
    releaseStream(this.slots.localStreamRef.current);
    this.slots.localStreamRef.current = null;
    this.slots.sessionRef.current = null;
    this.outgoing.forgetCurrent();
    if (withTeardownMarker) this.markers.markTeardown();
  }

  // --- placing and receiving ---

  makeCall(number: string): Promise<void> {
    return this.outgoing.makeCall(number);
  }

  /**
   * Resolves once the call just placed has been answered by the edge or the far end (past any
   * challenge: a provisional or a final response), or after limitMs: on a fast link its first screen
   * is drawn after that exchange rather than in its way. It answers whether that call is still on: one
   * refused at once (busy, do-not-disturb) has ended by then, and has no call screen to open.
   */
  whenOutboundHeard(limitMs: number): Promise<boolean> {
    return this.outgoing.whenOutboundHeard(limitMs);
  }

  handleInvite(invitation: Invitation): void {
    this.incoming.handleInvite(invitation);
  }

  wireSessionEvents(session: Session): void {
    this.states.wireSessionEvents(session);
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
        if (this.markers.ringingEndedElsewhere) return;
        this.preInvite.armAnswer();
        return;
      }
      if (this.accepts.wasAccepted(session) || session.state !== SessionState.Initial) {
        breadcrumb('sip', 'answer skipped: already accepted');
        return;
      }
      if (!(await requestMicPermission('answer'))) return;
      if (session.state !== SessionState.Initial) return;
      this.accepts.begin(session);
      try {
        await session.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] });
      } catch (e) {
        this.accepts.settled(session);
        this.onAnswerFailure(e, 'manual-answer', session);
      }
    } finally {
      this.answerInFlight = false;
    }
  }

  private onAnswerFailure(error: unknown, phase: string, session: Session): void {
    // End pressed while the answer was being prepared: the call was declined, SIP.js then refuses the
    // accept ("INVITE not acceptable in state Completed"); nothing failed.
    if (this.endedByUser.has(session)) {
      breadcrumb('sip', `answer ended by the user's hang-up: ${phase}`);
      return;
    }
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

  // --- ending ---

  hangup(): void {
    this.outgoing.cancelDialWait();
    const session = this.current;
    // An orphaned call goes out with a BYE through the line's new socket when there is one; otherwise it
    // ends here. Either way the user ended it, so no connection-lost text follows.
    if (session && this.recovery.isOrphaned(session) && !this.recovery.rehomeOrphan(session)) {
      this.recovery.endOrphanLocally(session, 'user-hangup', false);
      return;
    }
    if (session) {
      this.endedByUser.add(session);
      this.states.armHangupFallback(session);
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
      this.preInvite.clear();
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
    if (this.markers.teardownInFlight) return;
    this.preInvite.armDecline(r);
    notifyUserDeclinedInbound();
  }

  // --- hooks for the mobile call integration ---

  endRingingInboundLocally(options: { cancelSentAt?: number } = {}): boolean {
    const s = this.current;
    if (!s || !isInvitation(s) || s.state !== SessionState.Initial || this.accepts.wasAccepted(s)) return false;
    if (this.answerInFlight || this.accepts.inFlight || this.preInvite.answerArmed || isPreInviteAnswered()) return false;
    if (this.slots.heldSessionRef.current || this.waiting.pendingInvitation) return false;
    const c = options.cancelSentAt;
    if (typeof c === 'number' && Number.isFinite(c) && c > 0 && this.incoming.arrivedAt > c) return false;
    this.droppedInbound.add(s);
    this.markers.markRingingEndedElsewhere();
    this.slots.sessionRef.current = null;
    this.incoming.forgetArrival();
    stopInboundRing();
    this.dispatch({ type: 'callDropped' });
    this.incoming.closeNotificationOf(s);
    return true;
  }

  disarmTeardownInFlight(): void {
    this.markers.clear();
  }

  isLocalAcceptInFlight(): boolean {
    return this.accepts.inFlight;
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
    this.preInvite.clear();
  }

  /** Test view. */
  get latches() {
    return { answer: this.preInvite.answerArmed, decline: this.preInvite.declineArmed, teardownInFlight: this.markers.teardownInFlight };
  }
}
