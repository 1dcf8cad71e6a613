// Receiving a call: the decision on every incoming INVITE (offer, Do Not Disturb, call waiting, Replaces),
// and the transfers the far end asks for (referral.ts).
import { Invitation, Inviter, SessionState, type Referral, type Session } from 'sip.js';
import { startInboundRing, stopRingback } from '../media/callAudio';
import { lastPushWakeCallId, latchMatchesInvite } from './wake/preInvite';
import { callContextFromSession, formatRemoteParty, remoteNumberFromInvitation } from '../sipErrors';
import { OFFER_REFUSALS, sdpOfferVerdict } from '../media/sdpOffer';
import { prepareCallMedia } from '../media/sdpFactory';
import { applyHeldMedia, codecPreferenceModifier, peerConnectionOf } from '../media/holdSdp';
import { REFER_REFUSAL, referredParty, referTargetOf, referVerdict } from './referral';
import { playCallAudio, playConnectionAudio } from '../media/remoteAudio';
import { isReplacedBy, replacesOf } from './replaces';
import { maskSipUserPart } from '../diagnostics/sipMask';
import { breadcrumb, report } from '../diagnostics/telemetry';
import { isInviter } from './callEngineShared';
import { OutgoingCalls } from './outgoingCalls';

export abstract class IncomingCalls extends OutgoingCalls {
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
  protected takeOverReplaced(old: Session, invitation: Invitation): void {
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

  protected onRefer(session: Session, referral: Referral): void {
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
  protected followReferral(referred: Session, referral: Referral): void {
    if (this.current !== referred || referred.state !== SessionState.Established) return;
    const hide = !!this.slots.prefsRef.current.hideCallerId;
    const { party, number } = referredParty(referral.referTo);
    this.log('onRefer.followed', { target: maskSipUserPart(referral.referTo.uri.user ?? ''), replaces: !!referral.replaces });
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
    if (!hide) this.set.setRemoteNumber(number);
    // a 487 answers the user's own cancel, not a refusal by the target
    this.placeOutgoing(inviter, (code) => code !== 487 && this.referrals.markFailed(inviter)).catch((e) => {
      report(e, { tags: { sipPhase: 'refer-follow' } });
      const after = this.referrals.ended(inviter);
      if (after && 'restore' in after) this.restoreReferred(after.restore, after.heldLocally);
      else if (referred.state === SessionState.Established) this.restoreReferred(referred, heldLocally);
    });
  }

  /** The transfer target could not be reached: the user is back on the call that asked for it. */
  protected restoreReferred(session: Session, heldLocally: boolean): void {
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
}
