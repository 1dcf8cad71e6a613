// Answer and decline pressed before their INVITE arrived: each latch remembers the call it was pressed for
// and lapses on its own timer; the INVITE it matches is answered or refused without ringing.
import {
  clearPreInviteAnswered,
  emitAnswerFailureEvent,
  emitPreInviteAnswer,
  isPreInviteAnswered,
  latchMatchesInvite,
  latchNamesCall,
  markPreInviteAnswered,
  onPreInviteCallCancelled,
  preInviteAnswerTtlMs,
  PRE_INVITE_DECLINE_TTL_MS,
  resolvePreInviteLatchKey,
  type LatchKey,
} from './wake/preInvite';
import type { SipLog } from '../types';

export class PreInviteLatches {
  private answerLatch: { key: LatchKey; timer: ReturnType<typeof setTimeout> } | null = null;
  private declineLatch: { key: LatchKey; reason: 'unanswered' | null; timer: ReturnType<typeof setTimeout> } | null = null;
  private readonly unsubscribe: () => void;

  constructor(private readonly log: SipLog) {
    this.unsubscribe = onPreInviteCallCancelled((callId) => {
      if (this.declineLatch && latchNamesCall(this.declineLatch.key, callId)) this.disarmDecline();
    });
  }

  get answerArmed(): boolean {
    return !!this.answerLatch;
  }

  get declineArmed(): boolean {
    return !!this.declineLatch;
  }

  armAnswer(): void {
    this.disarmDecline();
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

  disarmAnswer(): void {
    if (this.answerLatch) clearTimeout(this.answerLatch.timer);
    this.answerLatch = null;
    clearPreInviteAnswered();
  }

  armDecline(reason: 'unanswered' | null): void {
    this.disarmAnswer();
    this.disarmDecline();
    const timer = setTimeout(() => {
      this.declineLatch = null;
    }, PRE_INVITE_DECLINE_TTL_MS);
    this.declineLatch = { key: resolvePreInviteLatchKey(), reason, timer };
  }

  disarmDecline(): void {
    if (this.declineLatch) clearTimeout(this.declineLatch.timer);
    this.declineLatch = null;
  }

  /** The INVITE a decline was pressed for: the latch is spent and answers the reason it was pressed with. */
  takeDecline(caller: string | null, pushCallId: string | null): { reason: 'unanswered' | null } | null {
    if (!this.declineLatch || !latchMatchesInvite(this.declineLatch.key, caller, pushCallId)) return null;
    const reason = this.declineLatch.reason;
    this.disarmDecline();
    return { reason };
  }

  /** Whether this INVITE is the one an answer was pressed for (the latch is then spent). */
  takeAnswer(caller: string | null, pushCallId: string | null): boolean {
    if (!this.answerLatch) return false;
    const key = this.answerLatch.key;
    // An answer pressed while nothing rang carries no call identity on the desktop; applying it to
    // whatever rings next would connect an unrelated caller with the microphone live, so such a
    // latch is dropped and the call rings normally.
    const identified = !!key.callId || !!key.callerKey;
    if (!identified) {
      this.log('onInvite.answerLatch.unidentified.dropped');
      this.disarmAnswer();
      return false;
    }
    if (!latchMatchesInvite(key, caller, pushCallId)) return false;
    this.disarmAnswer();
    return true;
  }

  /** Drops both latches when either is armed or the process-wide answered flag is up. */
  clear(): void {
    if (!this.answerLatch && !this.declineLatch && !isPreInviteAnswered()) return;
    this.disarmAnswer();
    this.disarmDecline();
  }

  dispose(): void {
    this.disarmDecline();
    this.unsubscribe();
  }
}
