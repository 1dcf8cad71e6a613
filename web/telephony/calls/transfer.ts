// Transfers: the transfer screen's hold, blind transfer (REFER with the implicit NOTIFY subscription) and
// attended transfer (a consult leg, then REFER with Replaces and Referred-By, which SIP.js writes).
import { Inviter, SessionState, UserAgent, type Session } from 'sip.js';

import type { CallControls } from './callOperations';
import { codecPreferenceModifier, resumeQuietly, sendHoldReinvite } from '../media/holdSdp';
import { REFER_REFUSAL } from '../line/lineStart';
import { playCallAudio } from '../media/remoteAudio';
import { readReasonHeaders, sipRejectUserAlert } from '../sipAnswers';
import { breadcrumb, report } from '../diagnostics/telemetry';

export const BLIND_TRANSFER_BYE_MAX_WAIT_MS = 2000;
export const ATTENDED_REFER_OUTCOME_WAIT_MS = 8000;
export const ATTENDED_TRANSFER_FAILED_MESSAGE =
  'Could not complete the transfer. The consultation call was ended and you are back on the original call.';

/** The status code of a message/sipfrag body: the number after "SIP/2.0" at the start of a line, else 0. */
export function sipfragStatus(body: string | null | undefined): number {
  const m = /^SIP\/2\.0[ \t]+(\d{3})\b/m.exec(body ?? '');
  return m ? Number(m[1]) : 0;
}

export function transferTargetUri(target: string, realm: string) {
  const t = target.trim();
  if (!t) return undefined;
  return UserAgent.makeURI(t.includes('@') ? `sip:${t}` : `sip:${t}@${realm}`);
}

export function refusedTransferMessage(code: number): string {
  return `The transfer was refused${code ? ` (${code})` : ''}. You are still connected to the call.`;
}

type ReferAnswer = { accepted: true } | { accepted: false; code: number; reason: string };

export class TransferControls {
  private transferHold = false;
  private transferHoldPromise: Promise<boolean> | null = null;
  private heldBeforeConsult = false;
  private consultCancelling: Session | null = null;
  private consultStarting = false;
  /** The consult leg handed over by a completed attended transfer: its end resumes nothing. */
  private handedOver: Session | null = null;
  private blindInFlight = false;
  private completing = false;

  constructor(private readonly c: CallControls) {}

  private get current(): Session | null {
    return this.c.current;
  }

  private async awaitTransferHold(): Promise<void> {
    if (this.transferHoldPromise) await this.transferHoldPromise.catch(() => false);
  }

  async beginTransferHold(): Promise<void> {
    const s = this.current;
    if (!s || s.state !== SessionState.Established || this.c.slots.stateRef.current.isOnHold || this.transferHold) return;
    this.transferHold = true;
    const p = this.c.holdReinvite(true, 'transfer');
    this.transferHoldPromise = p;
    const ok = await p;
    if (this.transferHoldPromise === p) this.transferHoldPromise = null;
    if (!ok) this.transferHold = false;
  }

  async endTransferHold(): Promise<void> {
    if (!this.transferHold) return;
    this.transferHold = false;
    await this.awaitTransferHold();
    const s = this.current;
    if (s && s.state === SessionState.Established && this.c.slots.stateRef.current.isOnHold)
      await this.c.holdReinvite(false, 'transfer-cancel');
  }

  private referAndWait(session: Session, target: Parameters<Session['refer']>[0], onNotify: (code: number) => void): Promise<ReferAnswer> {
    return new Promise<ReferAnswer>((resolve, reject) => {
      session
        .refer(target, {
          onNotify: (notification) => {
            notification.accept().catch(() => undefined);
            onNotify(sipfragStatus(notification.request.body));
          },
          requestDelegate: {
            onAccept: () => resolve({ accepted: true }),
            onReject: (r) => resolve({ accepted: false, code: r.message.statusCode ?? 0, reason: r.message.reasonPhrase ?? '' }),
          },
        })
        .catch(reject);
    });
  }

  async blindTransfer(target: string): Promise<void> {
    const session = this.current;
    if (!session || session.state !== SessionState.Established) throw new Error('No active call to transfer');
    const uri = transferTargetUri(target, this.c.slots.realmRef.current);
    if (!uri) throw new Error('Invalid transfer target');
    if (this.blindInFlight) return;
    this.blindInFlight = true;
    try {
      await this.awaitTransferHold();
      let accepted = false;
      let settled = false;
      let timer: ReturnType<typeof setTimeout> | null = null;
      const bye = (why: string) => {
        if (settled) return;
        settled = true;
        if (timer) clearTimeout(timer);
        this.c.log('blindTransfer.bye', { why });
        if (session.state === SessionState.Established)
          session.bye().catch((e) => breadcrumb('sip', 'blind transfer BYE failed', { error: String(e) }));
      };
      const failedAfterAccept = (code: number) => {
        // The far end could not reach the target: the caller stays with us, resumed.
        if (settled) return;
        settled = true;
        if (timer) clearTimeout(timer);
        this.c.log('blindTransfer.notifyFailed', { code });
        this.c.alert('Transfer failed', refusedTransferMessage(code));
        if (this.current === session && session.state === SessionState.Established && this.c.slots.stateRef.current.isOnHold) {
          void this.c.holdReinvite(false, 'transfer-failed');
        }
      };
      const answer = await this.referAndWait(session, uri, (code) => {
        breadcrumb('sip', `blind transfer: NOTIFY sipfrag ${code}`);
        if (!accepted) return;
        if (code >= 300) failedAfterAccept(code);
        else if (code >= 200) bye(`notify-${code}`);
      });
      if (answer.accepted) {
        accepted = true;
        breadcrumb('sip', 'blind transfer: REFER accepted');
        this.transferHold = false;
        if (!settled) timer = setTimeout(() => bye('timeout'), BLIND_TRANSFER_BYE_MAX_WAIT_MS);
        return;
      }
      report(`SIP REFER (blind transfer) rejected: ${answer.code} ${answer.reason}`, {
        level: 'warning',
        tags: { sipStatus: answer.code },
      });
      this.c.alert('Transfer failed', refusedTransferMessage(answer.code));
      await this.endTransferHold();
    } finally {
      this.blindInFlight = false;
    }
  }

  async startConsult(target: string): Promise<void> {
    const session = this.current;
    if (!session || session.state !== SessionState.Established) throw new Error('No active call to consult from');
    if (this.c.slots.consultSessionRef.current || this.consultStarting) throw new Error('Consult already in progress');
    const ua = this.c.slots.uaRef.current;
    if (!ua) throw new Error('SIP not connected');
    this.consultStarting = true;
    try {
      await this.awaitTransferHold();
      this.heldBeforeConsult = this.c.slots.stateRef.current.isOnHold && !this.transferHold;
      if (this.c.slots.stateRef.current.isOnHold) {
        this.c.log('startConsult.alreadyHeld');
      } else {
        await this.c.whileHoldInFlight(async () => {
          const outcome = await sendHoldReinvite(session, true);
          if (!outcome.accepted) {
            this.c.log('startConsult.holdRejected', { code: outcome.code, reason: outcome.reason });
            report(`SIP re-INVITE (consult-hold) rejected: ${outcome.code}`, { level: 'warning', tags: { sipStatus: outcome.code } });
            throw new Error(`Could not hold the current call (${outcome.code || 'unknown'})`);
          }
          this.c.setHeld(session, true);
        });
      }
      const uri = transferTargetUri(target, this.c.slots.realmRef.current);
      if (!uri) throw new Error('Invalid transfer target');
      this.c.dispatch({ type: 'consultStarted', party: target.trim() });
      const leg = new Inviter(ua, uri, { earlyMedia: false });
      this.c.slots.consultSessionRef.current = leg;
      this.wireConsult(leg);
      try {
        await leg.invite({
          sessionDescriptionHandlerModifiers: [codecPreferenceModifier],
          requestDelegate: {
            onTrying: () => {
              if (this.c.slots.consultSessionRef.current === leg) this.c.dispatch({ type: 'consultRang' });
            },
            onReject: (r) => {
              const a = sipRejectUserAlert(r.message.statusCode, readReasonHeaders(r.message));
              if (a) this.c.alert(a.title === 'Call failed' ? 'Consult call failed' : a.title, a.message);
            },
          },
        });
      } catch (e) {
        if (this.c.slots.consultSessionRef.current === leg) {
          this.c.slots.consultSessionRef.current = null;
          this.c.dispatch({ type: 'consultEnded' });
        }
        throw e;
      }
    } finally {
      this.consultStarting = false;
    }
  }

  private wireConsult(leg: Session): void {
    // The consult call is not the call the user is on: a transfer its far end asks for is refused.
    leg.delegate = {
      ...leg.delegate,
      onRefer: (referral) => {
        this.c.log('onRefer.refused', { reason: 'consult-leg' });
        referral.reject(REFER_REFUSAL).catch(() => undefined);
      },
    };
    leg.stateChange.addListener((state) => {
      if (this.c.slots.consultSessionRef.current !== leg && state !== SessionState.Terminated) return;
      switch (state) {
        case SessionState.Establishing:
          this.c.dispatch({ type: 'consultRang' });
          return;
        case SessionState.Established:
          this.c.dispatch({ type: 'consultEstablished' });
          // the user now talks to the consulted party; the first call waits on hold
          playCallAudio(leg);
          return;
        case SessionState.Terminating:
          this.c.dispatch({ type: 'consultEndingStarted' });
          return;
        case SessionState.Terminated: {
          if (this.c.slots.consultSessionRef.current !== leg) return;
          this.c.slots.consultSessionRef.current = null;
          this.c.dispatch({ type: 'consultEnded' });
          this.transferHold = false;
          const handedOver = this.handedOver === leg;
          if (handedOver) this.handedOver = null;
          const keepHeld = this.heldBeforeConsult || this.consultCancelling === leg || handedOver;
          this.heldBeforeConsult = false;
          if (this.consultCancelling === leg) this.consultCancelling = null;
          const s = this.current;
          if (s && s.state === SessionState.Established && !handedOver) playCallAudio(s);
          if (!keepHeld && s && s.state === SessionState.Established) {
            void resumeQuietly(s, (ok) => {
              if (ok) this.c.setHeld(s, false);
            });
          }
          return;
        }
        default:
      }
    });
  }

  async cancelConsult(): Promise<void> {
    const leg = this.c.slots.consultSessionRef.current;
    if (!leg || this.consultCancelling === leg) return;
    this.consultCancelling = leg;
    this.transferHold = false;
    const heldBefore = this.heldBeforeConsult;
    this.heldBeforeConsult = false;
    try {
      if (leg.state === SessionState.Established) await leg.bye();
      else if (leg instanceof Inviter && (leg.state === SessionState.Initial || leg.state === SessionState.Establishing))
        await leg.cancel();
    } catch (e) {
      breadcrumb('sip', 'consult end failed', { error: String(e) });
    }
    const s = this.current;
    if (s && s.state === SessionState.Established) playCallAudio(s);
    if (!heldBefore && s && s.state === SessionState.Established) {
      await resumeQuietly(s, (ok) => {
        if (ok) this.c.setHeld(s, false);
      });
    }
  }

  async completeAttendedTransfer(): Promise<boolean> {
    const session = this.current;
    const leg = this.c.slots.consultSessionRef.current;
    if (!session || !leg || leg.state !== SessionState.Established) {
      this.c.alert('Transfer not ready', 'Wait for the consult call to connect before completing the transfer.');
      return false;
    }
    if (this.completing) return false;
    this.completing = true;
    try {
      let timer: ReturnType<typeof setTimeout> | null = null;
      const timeout = new Promise<'pending'>((resolve) => {
        timer = setTimeout(() => resolve('pending'), ATTENDED_REFER_OUTCOME_WAIT_MS);
      });
      let outcome: 'accepted' | 'pending';
      let awaitingOutcome = false;
      const onNotify = (code: number) => {
        breadcrumb('sip', `attended transfer: NOTIFY sipfrag ${code}`);
        if (!awaitingOutcome || code < 200) return;
        awaitingOutcome = false;
        if (code < 300) {
          // The transferee reached the target: its call with the user is over.
          this.c.log('attendedTransfer.bye', { why: `notify-${code}` });
          if (session.state === SessionState.Established)
            session.bye().catch((e) => breadcrumb('sip', 'attended transfer BYE failed', { error: String(e) }));
          return;
        }
        // The transferee could not reach the target: the user is back with both parties as before.
        this.c.log('attendedTransfer.notifyFailed', { code });
        if (this.handedOver === leg) this.handedOver = null;
        this.c.alert('Transfer failed', ATTENDED_TRANSFER_FAILED_MESSAGE);
        if (this.c.slots.consultSessionRef.current) {
          void this.cancelConsult().catch((err) => breadcrumb('sip', `attended transfer unwind failed: ${String(err)}`));
        } else if (this.current === session && session.state === SessionState.Established && this.c.slots.stateRef.current.isOnHold) {
          void this.c.holdReinvite(false, 'transfer-failed');
        }
      };
      try {
        const answer = await Promise.race([this.referAndWait(session, leg, onNotify), timeout]);
        if (answer !== 'pending' && !answer.accepted) {
          report(`SIP REFER (attended transfer) rejected: ${answer.code}`, { level: 'warning', tags: { sipStatus: answer.code } });
          throw new Error(`REFER rejected: ${answer.code}`);
        }
        outcome = answer === 'pending' ? 'pending' : 'accepted';
      } finally {
        if (timer) clearTimeout(timer);
      }
      this.c.log('attendedTransfer.complete', { outcome });
      this.transferHold = false;
      this.heldBeforeConsult = false;
      this.handedOver = leg;
      awaitingOutcome = true;
      return true;
    } catch (e) {
      this.c.log('attendedTransfer.failed', { error: e instanceof Error ? e.message : String(e) });
      report(e, { level: 'warning', tags: { sipPhase: 'attended-transfer' } });
      await this.cancelConsult().catch((err) => breadcrumb('sip', `attended transfer unwind failed: ${String(err)}`));
      this.c.alert('Transfer failed', ATTENDED_TRANSFER_FAILED_MESSAGE);
      return false;
    } finally {
      this.completing = false;
    }
  }
}
