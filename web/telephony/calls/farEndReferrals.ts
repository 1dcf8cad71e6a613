// A transfer the far end asks for, followed: the target is called as any outgoing call while the referred
// call waits silent; the referred call ends once the new one is up, or comes back when the target refuses.
import { SessionState, type Inviter, type Referral, type Session } from 'sip.js';
import { stopRingback } from '../media/callAudio';
import { callContextFromSession } from '../callContext';
import { formatRemoteParty, remoteNumberFromInvitation } from '../callerId/remoteIdentity';
import { applyHeldMedia, peerConnectionOf } from '../media/holdSdp';
import { playConnectionAudio } from '../media/remoteAudio';
import { referredParty, referTargetOf, referVerdict, type ReferralBook } from './referral';
import { maskSipUserPart } from '../diagnostics/sipMask';
import { report } from '../diagnostics/telemetry';
import { REFER_REFUSAL } from '../line/lineStart';
import { isInviter, type EngineSlots } from './callEngineShared';
import type { CallRecovery } from './callRecovery';
import type { OutgoingCalls } from './outgoingCalls';
import type { SipDispatch } from '../sipState';
import type { SipLog } from '../types';

export interface FarEndReferralHost {
  slots: Pick<EngineSlots, 'sessionRef' | 'consultSessionRef' | 'localStreamRef' | 'realmRef' | 'prefsRef' | 'stateRef'>;
  dispatch: SipDispatch;
  log: SipLog;
  referrals: ReferralBook;
  outgoing: OutgoingCalls;
  recovery: CallRecovery;
}

export class FarEndReferrals {
  constructor(private readonly h: FarEndReferralHost) {}

  private get current(): Session | null {
    return this.h.slots.sessionRef.current;
  }

  onRefer(session: Session, referral: Referral): void {
    const verdict = referVerdict({
      isCurrent: this.current === session,
      state: session.state,
      consultRunning: !!this.h.slots.consultSessionRef.current,
      target: referTargetOf(referral),
      realm: this.h.slots.realmRef.current,
    });
    if (verdict !== 'follow') {
      this.h.log('onRefer.refused', { reason: verdict });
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
    const hide = !!this.h.slots.prefsRef.current.hideCallerId;
    const { party, number } = referredParty(referral.referTo);
    this.h.log('onRefer.followed', { target: maskSipUserPart(referral.referTo.uri.user ?? ''), replaces: !!referral.replaces });
    let inviter: Inviter;
    try {
      inviter = referral.makeInviter(this.h.outgoing.outgoingOptions(hide));
    } catch (e) {
      report(e, { tags: { sipPhase: 'refer-follow' } });
      return;
    }
    const heldLocally = this.h.slots.stateRef.current.isOnHold;
    this.h.referrals.add(inviter, referred, heldLocally);
    // The user's voice leaves the referred call now; its far end hears nothing more of them.
    applyHeldMedia(referred, true, this.h.slots.stateRef.current.isMuted);
    this.h.recovery.disarmWatchdogs();
    if (heldLocally) this.h.dispatch({ type: 'holdChanged', onHold: false });
    this.h.outgoing.publishOutgoing(party, hide ? null : number);
    // a 487 answers the user's own cancel, not a refusal by the target
    this.h.outgoing
      .placeOutgoing(inviter, (code) => code !== 487 && this.h.referrals.markFailed(inviter))
      .catch((e) => {
        report(e, { tags: { sipPhase: 'refer-follow' } });
        const after = this.h.referrals.ended(inviter);
        if (after && 'restore' in after) this.restoreReferred(after.restore, after.heldLocally);
        else if (referred.state === SessionState.Established) this.restoreReferred(referred, heldLocally);
      });
  }

  /** The transfer target could not be reached: the user is back on the call that asked for it. */
  restoreReferred(session: Session, heldLocally: boolean): void {
    if (session.state !== SessionState.Established) return;
    this.h.log('onRefer.restored');
    stopRingback();
    this.h.slots.sessionRef.current = session;
    this.h.dispatch({
      type: 'earlierCallResumed',
      party: formatRemoteParty(session as never),
      number: remoteNumberFromInvitation(session as never),
      context: callContextFromSession(session),
      direction: isInviter(session) ? 'outbound' : 'inbound',
    });
    this.h.dispatch({ type: 'holdChanged', onHold: heldLocally });
    applyHeldMedia(session, heldLocally, this.h.slots.stateRef.current.isMuted);
    const pc = peerConnectionOf(session);
    this.h.recovery.armWatchdogs(session, pc);
    playConnectionAudio(pc);
    if (pc) {
      const tracks = pc
        .getSenders()
        .map((s) => s.track)
        .filter((t): t is MediaStreamTrack => !!t);
      this.h.slots.localStreamRef.current = tracks.length ? { getTracks: () => tracks } : null;
    }
  }
}
