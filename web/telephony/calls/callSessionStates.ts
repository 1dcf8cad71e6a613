// A call's session states: established, terminating and terminated, what follows a referral's call, and the
// engine's hand-over to call waiting (callWaiting.ts).
import { SessionState, type Session } from 'sip.js';
import { setMuted, setSpeaker, startAudio, stopRingback } from '../media/callAudio';
import { connectedLineFromRequest, sameCallerNumber } from '../sipErrors';
import { watchFirstInboundPacket, watchOutboundRtp, watchPeerConnection } from '../diagnostics/callDiagnostics';
import { noteCallEstablished } from './callClock';
import { peerConnectionOf } from '../media/holdSdp';
import { playConnectionAudio } from '../media/remoteAudio';
import { breadcrumb, report } from '../diagnostics/telemetry';
import { emitCallSessionTerminated, sessionIdOf, stopInboundRing, isInviter } from './callEngineShared';
import { IncomingCalls } from './incomingCalls';
import { expectAnswerAck, noteAnswerAck } from './answerAck';
import { refuseCrossingReinvites } from '../recovery/reinviteGlare';

export abstract class CallSessionStates extends IncomingCalls {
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
    refuseCrossingReinvites(session);
    if (!isInviter(session)) expectAnswerAck(session);
    const previous = session.delegate?.onInvite;
    session.delegate = {
      ...session.delegate,
      onAck: () => noteAnswerAck(session),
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
          // An answer asks its media for the microphone right after this state: the ringtone, whose
          // player takes some ms to pause and unload, is let go once that request is out.
          queueMicrotask(stopInboundRing);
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

  protected onEstablished(session: Session): void {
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

  protected onTerminating(session: Session): void {
    if (session === this.slots.heldSessionRef.current && session !== this.current) return;
    if (this.current !== session) {
      this.log('terminating.staleSession.skipped');
      return;
    }
    this.set.setCallState('terminating');
    this.disarmWatchdogs();
    stopRingback();
    stopInboundRing();
    // The BYE waits for the ACK (RFC 3261 15), up to Timer L: the call ends here now, and a call on hold
    // comes back at once rather than after that wait.
    const dialog = session.dialog as unknown as { ackWait?: boolean } | undefined;
    if (dialog?.ackWait) {
      this.log('terminating.ackWait.localTeardown', { held: !!this.slots.heldSessionRef.current });
      if (this.hangupFallback) clearTimeout(this.hangupFallback);
      this.hangupFallback = null;
      this.endCurrentLocally(session, true);
    }
  }

  protected onTerminated(session: Session): void {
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
  protected afterReferralCall(session: Session): void {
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

  protected endCurrent(session: Session): void {
    if (this.current === session && this.slots.heldSessionRef.current && this.waiting.onActiveTerminatedWithHeld()) {
      if (this.localAccept === session) this.localAccept = null;
      return;
    }
    if (this.current !== session) {
      if (this.current === null && !this.wired.has(session)) return;
      if (this.endedLocally.has(session)) {
        this.log('terminated.afterLocalTeardown');
        this.closeNotificationOf(session);
        return;
      }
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
}
