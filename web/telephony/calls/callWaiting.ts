// Call waiting and the held call: a second INVITE during a live call waits (30 s, then 480); the user ends
// the live call and answers, holds it and answers, or declines; the held call comes back when the active
// one ends. Part of the call engine, which hands INVITEs and the Terminated events of held calls here.
import { Invitation, Inviter, SessionState, type Session } from 'sip.js';

import { requestMicPermission } from '../media/callAudio';
import { applyHeldMedia, codecPreferenceModifier, sendHoldReinvite } from '../media/holdSdp';
import type { Ref } from '../line/lineReadiness';
import { callContextFromSession } from '../callContext';
import { formatRemoteParty, remoteNumberFromInvitation } from '../callerId/remoteIdentity';
import { isClientMediaEnvironmentError } from '../mediaFailures';
import { playCallAudio } from '../media/remoteAudio';
import { maskRemotePartyLabel } from '../diagnostics/sipMask';
import { breadcrumb, report } from '../diagnostics/telemetry';
import type { SipDispatch } from '../sipState';
import type { PendingCall, SipLog, SipState } from '../types';

export const WAITING_CALL_TIMEOUT_MS = 30000;
export const CALL_WAITING_HOLD_WATCHDOG_MS = 15000;

export interface WaitingHost {
  sessionRef: Ref<Session | null>;
  heldSessionRef: Ref<Session | null>;
  consultSessionRef: Ref<Session | null>;
  /** The published state as last dispatched: mute and hold, and the held party that a promotion reads back. */
  stateRef: Ref<SipState>;
  dispatch: SipDispatch;
  log: SipLog;
  alert: (title: string, message?: string) => void;
  rejectOptions: (reason: string) => { statusCode: number; reasonPhrase: string };
  /** Attaches the engine's state handling to a call that becomes current. */
  wire: (session: Session) => void;
  /** Clears the engine's per-call timers (hangup fallback, diagnostics) before a held call takes over. */
  clearCallTimers: () => void;
  emitTerminated: (session: Session) => void;
}

type Action = 'end-and-answer' | 'hold-and-answer' | 'decline';

export class CallWaiting {
  private pending: { call: PendingCall; timer: ReturnType<typeof setTimeout> } | null = null;
  private holdInFlight = false;
  private holdAndAnswer = false;
  private keepHeldRequested = false;
  private keptHeld: Session | null = null;

  constructor(private readonly h: WaitingHost) {}

  get pendingInvitation(): Invitation | null {
    return this.pending?.call.invitation ?? null;
  }

  private reject(invitation: Invitation, options: { statusCode: number; reasonPhrase: string }): void {
    if (invitation.state !== SessionState.Initial) return;
    invitation.reject(options).catch(() => undefined);
  }

  /** An INVITE that arrived during a live call. */
  receive(invitation: Invitation): void {
    const from = formatRemoteParty(invitation);
    const previous = this.pending;
    const call: PendingCall = { invitation, from };
    const timer = setTimeout(() => {
      if (this.pending?.call.invitation !== invitation) return;
      this.h.log('onInvite.callWaiting.timeout');
      this.reject(invitation, this.h.rejectOptions('unanswered'));
      this.clear();
    }, WAITING_CALL_TIMEOUT_MS);
    const onState = (s: SessionState) => {
      if (s !== SessionState.Terminated) return;
      invitation.stateChange.removeListener(onState);
      clearTimeout(timer);
      this.h.emitTerminated(invitation);
      if (this.pending?.call.invitation === invitation) {
        this.h.log('callWaiting.pendingTerminated');
        this.clear();
      }
    };
    invitation.stateChange.addListener(onState);
    this.pending = { call, timer };
    this.h.dispatch({ type: 'callWaitingArrived', call });
    this.h.log('onInvite.callWaiting', { from: maskRemotePartyLabel(from) });
    // A caller pushed out of the banner would otherwise ring on unseen until its timer.
    if (previous) {
      clearTimeout(previous.timer);
      this.reject(previous.call.invitation, this.h.rejectOptions('unanswered'));
    }
  }

  private clear(): void {
    if (this.pending) clearTimeout(this.pending.timer);
    this.pending = null;
    this.h.dispatch({ type: 'waitingCallGone' });
  }

  private take(action: Action): PendingCall | null {
    const p = this.pending;
    if (!p) return null;
    if (p.call.invitation.state !== SessionState.Initial) {
      this.h.log('callWaiting.pendingNotAnswerable', { action });
      this.clear();
      return null;
    }
    return p.call;
  }

  private publishAsCurrent(call: PendingCall): void {
    const inv = call.invitation;
    this.h.dispatch({
      type: 'incomingCallRang',
      party: call.from,
      number: remoteNumberFromInvitation(inv),
      context: callContextFromSession(inv),
    });
    this.h.sessionRef.current = inv;
    this.h.wire(inv);
  }

  declinePending(reason?: 'unanswered'): void {
    const call = this.take('decline');
    if (!call) return;
    this.clear();
    this.reject(call.invitation, this.h.rejectOptions(reason === 'unanswered' ? 'unanswered' : ''));
  }

  async acceptPendingEndActive(): Promise<void> {
    const call = this.take('end-and-answer');
    if (!call) return;
    const cur = this.h.sessionRef.current;
    if (cur) {
      if (cur.state === SessionState.Established) cur.bye().catch((e) => report(e, { tags: { sipPhase: 'callwaiting-bye' } }));
      else if (cur instanceof Inviter && cur.state === SessionState.Establishing) cur.cancel().catch(() => undefined);
      else if (cur instanceof Invitation && cur.state === SessionState.Initial)
        cur.reject({ statusCode: 486, reasonPhrase: 'Busy Here' }).catch(() => undefined);
    }
    this.clear();
    this.publishAsCurrent(call);
    await this.acceptOrReject(call.invitation, 'callwaiting-accept');
  }

  private async acceptOrReject(inv: Invitation, phase: string): Promise<boolean> {
    if (!(await requestMicPermission('answer'))) {
      this.reject(inv, { statusCode: 486, reasonPhrase: 'Busy Here' });
      return false;
    }
    try {
      await inv.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] });
      return true;
    } catch (e) {
      if (isClientMediaEnvironmentError(e)) breadcrumb('sip', `waiting call accept failed: ${phase}`, undefined, 'warning');
      else report(e, { tags: { sipPhase: phase } });
      this.reject(inv, { statusCode: 486, reasonPhrase: 'Busy Here' });
      return false;
    }
  }

  async acceptPendingHoldActive(options: { keepHeldOnActiveEnd?: boolean } = {}): Promise<void> {
    const call = this.take('hold-and-answer');
    if (!call) {
      this.h.log('acceptPendingHoldActive.skipped', { reason: 'no-pending' });
      return;
    }
    const old = this.h.sessionRef.current;
    if (!old || old.state !== SessionState.Established) {
      this.h.log('acceptPendingHoldActive.fallback');
      await this.acceptPendingEndActive();
      return;
    }
    if (this.holdInFlight) {
      this.h.log('acceptPendingHoldActive.skipped', { reason: 'hold-in-flight' });
      return;
    }
    if (this.h.consultSessionRef.current || this.h.heldSessionRef.current) {
      this.h.log('acceptPendingHoldActive.skipped', { reason: 'already-have-held-or-consult' });
      this.h.alert('Call waiting', 'You already have a call on hold. End or swap it before answering another.');
      return;
    }
    const oldParty = formatRemoteParty(old);
    this.holdAndAnswer = true;
    this.keepHeldRequested = !!options.keepHeldOnActiveEnd;
    this.holdInFlight = true;
    this.h.dispatch({ type: 'holdChangeStarted' });
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      clearTimeout(watchdog);
      this.holdInFlight = false;
      this.h.dispatch({ type: 'holdChangeFinished' });
    };
    const watchdog = setTimeout(() => {
      this.h.log('acceptPendingHoldActive.holdWatchdog');
      report('call-waiting hold watchdog timeout', { level: 'warning' });
      release();
    }, CALL_WAITING_HOLD_WATCHDOG_MS);
    const clearMarks = () => {
      this.holdAndAnswer = false;
      this.keepHeldRequested = false;
    };

    try {
      const outcome = await sendHoldReinvite(old, true);
      if (!outcome.accepted) {
        this.h.log('acceptPendingHoldActive.holdRejected', { code: outcome.code });
        throw new Error(`hold rejected: ${outcome.code}`);
      }
    } catch (e) {
      release();
      clearMarks();
      this.h.log('acceptPendingHoldActive.holdThrew', { error: e instanceof Error ? e.message : String(e) });
      report(e, { level: 'warning', tags: { sipPhase: 'callwaiting-hold' } });
      this.h.alert('Hold failed', 'Could not hold the current call. Please try again.');
      return;
    }
    applyHeldMedia(old, true, this.h.stateRef.current.isMuted);

    const inv = call.invitation;
    if (this.pending?.call.invitation !== inv || inv.state !== SessionState.Initial) {
      this.h.log('acceptPendingHoldActive.pendingGoneDuringHold');
      release();
      clearMarks();
      if (this.pending?.call.invitation === inv) this.clear();
      this.resume(old);
      return;
    }
    this.h.heldSessionRef.current = old;
    this.keptHeld = this.keepHeldRequested ? old : null;
    clearMarks();
    this.h.dispatch({ type: 'callParked', heldParty: oldParty });
    release();
    this.clear();
    this.publishAsCurrent(call);
    if (!(await requestMicPermission('answer'))) {
      this.keptHeld = null;
      this.reject(inv, { statusCode: 486, reasonPhrase: 'Busy Here' });
      this.resumeHeldAfterFailure(old, oldParty);
      return;
    }
    try {
      await inv.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] });
    } catch (e) {
      report(e, { tags: { sipPhase: 'callwaiting-hold-accept' } });
      this.keptHeld = null;
      this.reject(inv, { statusCode: 486, reasonPhrase: 'Busy Here' });
      this.resumeHeldAfterFailure(old, oldParty);
      this.h.alert('Call waiting', 'Could not answer the waiting call. Your original call has been resumed.');
    }
  }

  /** Unholds a call that is (again) the current one; the hold-changing flag covers the re-INVITE. */
  private resume(session: Session): void {
    this.h.dispatch({ type: 'holdChangeStarted' });
    void sendHoldReinvite(session, false)
      .then(
        (outcome) => {
          if (outcome.accepted) {
            this.h.dispatch({ type: 'holdChanged', onHold: false });
            applyHeldMedia(session, false, this.h.stateRef.current.isMuted);
          }
        },
        (e) => report(e, { level: 'warning', tags: { sipPhase: 'callwaiting-resume' } }),
      )
      .finally(() => this.h.dispatch({ type: 'holdChangeFinished' }));
  }

  private makeCurrentAgain(session: Session, party: string): void {
    this.h.sessionRef.current = session;
    this.h.dispatch({
      type: 'earlierCallResumed',
      party: party || null,
      number: remoteNumberFromInvitation(session),
      context: callContextFromSession(session),
      // A promoted call keeps the direction it was placed in.
      direction: session instanceof Inviter ? 'outbound' : 'inbound',
    });
    // the call back in front is the one the user hears
    playCallAudio(session);
  }

  private dropHeld(): void {
    this.h.heldSessionRef.current = null;
    this.h.dispatch({ type: 'heldCallGone' });
  }

  private resumeHeldAfterFailure(held: Session, party: string): void {
    if (this.h.heldSessionRef.current !== held) return;
    this.h.log('acceptPendingHoldActive.resumeHeldAfterFailure');
    this.dropHeld();
    this.makeCurrentAgain(held, party);
    this.resume(held);
  }

  endHeldCall(): void {
    const held = this.h.heldSessionRef.current;
    if (!held) return;
    this.h.log('callWaiting.endHeld', { state: held.state });
    if (held.state === SessionState.Established) held.bye().catch((e) => report(e, { tags: { sipPhase: 'held-bye' } }));
  }

  keepHeldCallOnActiveEnd(): void {
    const held = this.h.heldSessionRef.current;
    if (held && held.state === SessionState.Established) {
      if (this.keptHeld !== held) this.h.log('callWaiting.keepHeldMarked', { parked: true });
      this.keptHeld = held;
    } else if (this.holdAndAnswer) {
      if (!this.keepHeldRequested) this.h.log('callWaiting.keepHeldMarked', { parked: false });
      this.keepHeldRequested = true;
    }
  }

  /** The held (not current) call ended. */
  onHeldTerminated(session: Session): void {
    this.h.log('callWaiting.heldTerminated');
    if (this.keptHeld === session) this.keptHeld = null;
    this.dropHeld();
  }

  /**
   * The current call ended while a call is held. Answers true when the held call took its place (the
   * engine's normal end must not run), false when the engine should end as usual.
   */
  onActiveTerminatedWithHeld(): boolean {
    const held = this.h.heldSessionRef.current;
    if (!held) return false;
    if (held.state !== SessionState.Established) {
      this.keptHeld = null;
      this.dropHeld();
      return false;
    }
    const keep = this.keptHeld === held;
    this.h.log(keep ? 'callWaiting.activeTerminated.promoteHeldKeepHold' : 'callWaiting.activeTerminated.resumeHeld');
    this.keptHeld = null;
    this.h.clearCallTimers();
    const party = this.h.stateRef.current.heldRemoteParty;
    this.dropHeld();
    this.makeCurrentAgain(held, party);
    if (keep) {
      this.h.dispatch({ type: 'holdChanged', onHold: true });
      applyHeldMedia(held, true, this.h.stateRef.current.isMuted);
    } else {
      this.resume(held);
    }
    return true;
  }

  /** The waiting call's leg ended with the transport: forget it and its banner. */
  forgetPending(): void {
    this.clear();
  }

  dispose(): void {
    if (this.pending) clearTimeout(this.pending.timer);
  }
}
