// What the user does with a call once it is up: mute, speaker, hold and resume, DTMF and swapping between
// the active and the held call. Transfers sit in transfer.ts on top of the hold re-INVITE defined here.
import { SessionState, type Session, type UserAgent } from 'sip.js';

import { setMuted, setSpeaker, switchInputDevice } from '../media/callAudio';
import { sendDtmf } from './dtmf';
import { applyHeldMedia, peerConnectionOf, sendHoldReinvite } from '../media/holdSdp';
import { playCallAudio } from '../media/remoteAudio';
import type { Ref } from '../line/lineReadiness';
import { callContextFromSession } from '../callContext';
import { mapSipError } from '../sipAnswers';
import { remoteNumberFromInvitation } from '../callerId/remoteIdentity';
import { breadcrumb, report } from '../diagnostics/telemetry';
import type { SipDispatch } from '../sipState';
import type { SipLog, SipState } from '../types';

export const HOLD_WATCHDOG_MS = 15000;

export interface ControlSlots {
  uaRef: Ref<UserAgent | null>;
  sessionRef: Ref<Session | null>;
  heldSessionRef: Ref<Session | null>;
  consultSessionRef: Ref<Session | null>;
  realmRef: Ref<string>;
  /** The published state as last dispatched: mute, speaker and hold, read back between renders. */
  stateRef: Ref<SipState>;
}

export interface ControlDeps {
  infoAlert: (title: string, message?: string) => void;
}

const HOLD_BUSY_MESSAGE = 'Call is busy changing state. Please wait a moment and try again.';

export class CallControls {
  /** A hold or resume re-INVITE of these controls is outstanding (also during swap and the consult hold). */
  private holdInFlight = false;
  private swapInFlight = false;

  constructor(
    readonly slots: ControlSlots,
    readonly dispatch: SipDispatch,
    readonly log: SipLog,
    readonly deps: ControlDeps,
  ) {}

  get current(): Session | null {
    return this.slots.sessionRef.current;
  }

  alert(title: string, message?: string): void {
    try {
      this.deps.infoAlert(title, message);
    } catch {
      // ignored
    }
  }

  private get state(): SipState {
    return this.slots.stateRef.current;
  }

  /** Publishes the hold flag and switches the call's microphone to match it. */
  setHeld(session: Session | null, held: boolean): void {
    this.dispatch({ type: 'holdChanged', onHold: held });
    applyHeldMedia(session, held, this.state.isMuted);
  }

  toggleMute(): void {
    const pc = peerConnectionOf(this.current);
    if (!pc) return;
    const next = !this.state.isMuted;
    // A held call keeps its microphone off whatever the mute flag says.
    setMuted(pc, next || this.state.isOnHold);
    this.dispatch({ type: 'muteChanged', muted: next });
  }

  /**
   * Moves the live calls to another microphone at once. The current call keeps its mute and hold, a
   * held call stays silent and a consult leg keeps talking; only the current call's failure is shown.
   */
  async switchInputDeviceLive(deviceId: string): Promise<void> {
    const current = peerConnectionOf(this.current);
    const held = peerConnectionOf(this.slots.heldSessionRef.current);
    const consult = peerConnectionOf(this.slots.consultSessionRef.current);
    const others = async (pc: RTCPeerConnection | undefined, enabled: boolean) => {
      if (pc)
        await switchInputDevice(pc, deviceId, enabled).catch((e) =>
          breadcrumb('sip', 'microphone switch failed on a second call', { error: String(e) }),
        );
    };
    await others(held, false);
    await others(consult, true);
    if (current) await switchInputDevice(current, deviceId, !(this.state.isMuted || this.state.isOnHold));
  }

  toggleSpeaker(): void {
    const next = !this.state.isSpeaker;
    setSpeaker(next);
    this.dispatch({ type: 'speakerChanged', on: next });
  }

  sendDtmf(digits: string): void {
    void sendDtmf(this.current, digits, this.log).catch(() => undefined);
  }

  /** One hold or resume re-INVITE with its watchdog; answers whether the far end accepted it. */
  /** Runs a hold re-INVITE sent outside these controls (the consult hold): no toggle or swap crosses it. */
  async whileHoldInFlight<T>(send: () => Promise<T>): Promise<T> {
    this.holdInFlight = true;
    try {
      return await send();
    } finally {
      this.holdInFlight = false;
    }
  }

  holdReinvite(hold: boolean, label: string): Promise<boolean> {
    const session = this.current;
    if (!session || session.state !== SessionState.Established) {
      this.log('toggleHold.skipped', { reason: 'no-established-session', state: session?.state ?? null, label });
      return Promise.resolve(false);
    }
    if (this.holdInFlight) {
      this.log('toggleHold.skipped', { reason: 'in-flight', label });
      return Promise.resolve(false);
    }
    this.holdInFlight = true;
    this.dispatch({ type: 'holdChangeStarted' });
    this.log('toggleHold.start', { direction: hold ? 'hold' : 'unhold', label });
    return new Promise<boolean>((resolve) => {
      let finished = false;
      const finish = (value: boolean) => {
        if (finished) return;
        finished = true;
        clearTimeout(watchdog);
        session.stateChange.removeListener(onEnded);
        this.holdInFlight = false;
        this.dispatch({ type: 'holdChangeFinished' });
        resolve(value);
      };
      const watchdog = setTimeout(() => {
        this.log('toggleHold.watchdog', { label });
        report('hold watchdog timeout', { level: 'warning' });
        finish(false);
      }, HOLD_WATCHDOG_MS);
      // a call that ends with its re-INVITE unanswered takes the re-INVITE with it: the next call's hold is free
      const onEnded = (state: SessionState) => {
        if (state !== SessionState.Terminated) return;
        this.log('toggleHold.callEnded', { label });
        finish(false);
      };
      session.stateChange.addListener(onEnded);
      sendHoldReinvite(session, hold).then(
        (outcome) => {
          if (outcome.accepted) {
            this.log('toggleHold.accepted', { direction: hold ? 'hold' : 'unhold', label });
            // Late acceptances still count: the far end did change its media.
            this.setHeld(session, hold);
            finish(true);
            return;
          }
          this.log('toggleHold.rejected', { code: outcome.code, reason: outcome.reason, label });
          report(`SIP re-INVITE (hold) rejected: ${outcome.code}`, {
            level: 'warning',
            tags: { sipStatus: outcome.code },
            extra: { reason: outcome.reason, signalingState: peerConnectionOf(session)?.signalingState, sessionState: session.state },
          });
          if (!finished) this.alert('Hold failed', outcome.code === 488 ? 'Hold not supported on this call.' : mapSipError(outcome.code));
          finish(false);
        },
        (error) => {
          this.log('toggleHold.threw', { label, error: error instanceof Error ? error.message : String(error) });
          report(error, { level: 'warning', tags: { sipPhase: 'hold' } });
          const text = error instanceof Error ? error.message : String(error);
          if (!finished)
            this.alert(
              'Hold failed',
              /invalid signaling state/i.test(text) ? HOLD_BUSY_MESSAGE : 'Could not change hold state. Please try again.',
            );
          finish(false);
        },
      );
    });
  }

  async toggleHold(): Promise<void> {
    await this.holdReinvite(!this.state.isOnHold, 'toggle');
  }

  /** Exchanges the current call and the call parked by hold-and-answer. */
  async swapCalls(): Promise<void> {
    const active = this.current;
    const held = this.slots.heldSessionRef.current;
    if (!active || !held || active.state !== SessionState.Established || held.state !== SessionState.Established) {
      this.log('swapCalls.skipped', { reason: 'need-two-established', active: active?.state ?? null, held: held?.state ?? null });
      return;
    }
    if (this.swapInFlight || this.holdInFlight) {
      this.log('swapCalls.skipped', { reason: 'in-flight' });
      return;
    }
    this.swapInFlight = true;
    this.holdInFlight = true;
    this.dispatch({ type: 'holdChangeStarted' });
    this.log('swapCalls.start');
    const step = async (session: Session, hold: boolean, label: string) => {
      const outcome = await sendHoldReinvite(session, hold);
      if (!outcome.accepted) {
        this.log('swapCalls.reinviteRejected', { label, code: outcome.code, reason: outcome.reason });
        report(`SIP re-INVITE (${label}) rejected: ${outcome.code}`, { level: 'warning', tags: { sipStatus: outcome.code } });
        throw new SwapStepError(label, outcome.code);
      }
    };
    try {
      try {
        await step(active, true, 'hold-active');
      } catch (e) {
        // A call that is gone cannot be swapped away from: the engine promotes the held one in its place.
        if (endIfGone(active, e)) {
          this.log('swapCalls.activeGone');
          return;
        }
        throw e;
      }
      applyHeldMedia(active, true, this.state.isMuted);
      try {
        await step(held, false, 'unhold-held');
      } catch (e) {
        const heldGone = endIfGone(held, e);
        this.log(heldGone ? 'swapCalls.heldGone' : 'swapCalls.unholdFailed.rollback');
        try {
          await step(active, false, 'rollback-unhold-active');
          this.setHeld(active, false);
          this.log('swapCalls.rolledBack');
        } catch {
          this.log('swapCalls.rollbackFailed');
          this.setHeld(active, true);
        }
        // The held caller hung up (or its call was lost): the user stays on the call they had, and
        // the pill goes with the call; there is nothing to try again.
        if (heldGone) return;
        throw e;
      }
      applyHeldMedia(held, false, this.state.isMuted);
      this.slots.sessionRef.current = held;
      this.slots.heldSessionRef.current = active;
      this.dispatch({ type: 'callsSwapped', number: remoteNumberFromInvitation(held as never), context: callContextFromSession(held) });
      playCallAudio(held);
      this.log('swapCalls.done');
    } catch (e) {
      this.log('swapCalls.threw', { error: e instanceof Error ? e.message : String(e) });
      report(e, { level: 'warning', tags: { sipPhase: 'swap' } });
      this.alert('Swap failed', 'Could not switch calls. Please try again.');
    } finally {
      this.swapInFlight = false;
      this.holdInFlight = false;
      this.dispatch({ type: 'holdChangeFinished' });
    }
  }
}

class SwapStepError extends Error {
  constructor(
    label: string,
    readonly code: number,
  ) {
    super(`re-INVITE ${label} rejected: ${code}`);
  }
}

/**
 * A re-INVITE that failed because its call is over: the call ended meanwhile, or the far end answered
 * 481 or 408, after which the dialog is gone (RFC 3261 12.2.1.2) and is ended here with a BYE.
 */
function endIfGone(session: Session, failure: unknown): boolean {
  if (session.state !== SessionState.Established) return true;
  const code = failure instanceof SwapStepError ? failure.code : 0;
  if (code !== 481 && code !== 408) return false;
  session.bye().catch(() => undefined);
  return true;
}
