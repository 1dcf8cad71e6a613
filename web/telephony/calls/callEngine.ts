// The call engine: places outgoing calls, decides every incoming INVITE, answers, declines and ends calls,
// hands a second inbound call to call waiting and returns the telephony state to idle.
// Index: CallEngine (answering, ending, the hooks of the mobile call integration) over its layers
// engineBase.ts (state, shared helpers, recovery), outgoingCalls.ts (placing), incomingCalls.ts (receiving,
// far-end transfers), callSessionStates.ts (session states, call waiting); EngineSlots, EngineSetters,
// EngineDeps, CallFailureShownError, the session-termination bus and the constants of callEngineShared.ts.
// Call waiting and the held call live in callWaiting.ts, the SDP rewrites and the re-INVITE primitive in
// ../media/holdSdp.ts.
import { SessionState, type Session } from 'sip.js';
import { requestMicPermission, showMicBlockedAlert } from '../media/callAudio';
import {
  bumpAnswerEpoch,
  clearPreInviteAnswered,
  emitAnswerFailureEvent,
  emitPreInviteAnswer,
  isPreInviteAnswered,
  markPreInviteAnswered,
  notifyUserDeclinedInbound,
  preInviteAnswerTtlMs,
  PRE_INVITE_DECLINE_TTL_MS,
  resolvePreInviteLatchKey,
  TEARDOWN_IN_FLIGHT_TTL_MS,
} from './wake/preInvite';
import {
  CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE,
  isClientMediaEnvironmentError,
  isMicPermissionDeniedError,
  isMissingDtlsFingerprintError,
} from '../sipErrors';
import { codecPreferenceModifier } from '../media/holdSdp';
import { breadcrumb, report } from '../diagnostics/telemetry';
import type { CallSessionIds } from '../types';
import {
  HANGUP_FALLBACK_MS,
  sessionIdOf,
  type Outcome,
  stopInboundRing,
  isInvitation,
  isInviter,
} from './callEngineShared';
import { CallSessionStates } from './callSessionStates';

export {
  HANGUP_FALLBACK_MS,
  EARLY_MEDIA_POLL_MS,
  EARLY_MEDIA_MAX_MS,
  OUTBOUND_RTP_POLL_MS,
  OUTBOUND_RTP_MAX_POLLS,
  ALREADY_ACTIVE_MESSAGE,
  CallFailureShownError,
  onCallSessionTerminated,
  emitCallSessionTerminated,
  sessionIdOf,
} from './callEngineShared';
export { WAITING_CALL_TIMEOUT_MS } from './callWaiting';
export { codecPreferenceModifier, peerConnectionOf } from '../media/holdSdp';
export type { EngineSlots, EngineSetters, EngineDeps } from './callEngineShared';

export class CallEngine extends CallSessionStates {
  /** Calls the user ended with hangup; an answer still being prepared for one fails as their own doing. */
  private endedByUser = new WeakSet<Session>();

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

  protected onAnswerFailure(error: unknown, phase: string, session: Session): void {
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

  protected armAnswerLatch(): void {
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

  protected disarmAnswerLatch(): void {
    if (this.answerLatch) clearTimeout(this.answerLatch.timer);
    this.answerLatch = null;
    clearPreInviteAnswered();
  }

  protected disarmDeclineLatch(): void {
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
      this.endedByUser.add(session);
      if (this.hangupFallback) clearTimeout(this.hangupFallback);
      this.hangupFallback = setTimeout(() => {
        this.hangupFallback = null;
        if (this.current !== session) return;
        breadcrumb('sip', 'hangup fallback teardown', undefined, 'debug');
        report('sip-call-fallback-teardown', { level: 'debug' });
        this.endCurrentLocally(session, false);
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
