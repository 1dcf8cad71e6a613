// A call's session states: established, terminating and terminated, what follows a referral's call, the
// hang-up's fallback when Terminated never comes, and a call ended here before its Terminated.
import { SessionState, type Session } from 'sip.js';
import { setMuted, setSpeaker, startAudio, stopRingback } from '../media/callAudio';
import { connectedLineFromRequest, sameCallerNumber } from '../callerId/remoteIdentity';
import { watchFirstInboundPacket, watchOutboundRtp, watchPeerConnection } from '../diagnostics/callDiagnostics';
import { noteCallEstablished } from './callClock';
import { peerConnectionOf } from '../media/holdSdp';
import { playConnectionAudio } from '../media/remoteAudio';
import { breadcrumb, report } from '../diagnostics/telemetry';
import {
  emitCallSessionTerminated,
  HANGUP_FALLBACK_MS,
  sessionIdOf,
  stopInboundRing,
  isInviter,
  type EngineSlots,
} from './callEngineShared';
import { expectAnswerAck, noteAnswerAck } from './answerAck';
import { refuseCrossingReinvites } from '../recovery/reinviteGlare';
import type { CallRecovery } from './callRecovery';
import type { CallWaiting } from './callWaiting';
import type { FarEndReferrals } from './farEndReferrals';
import type { LocalAccepts } from './localAccepts';
import type { ReferralBook } from './referral';
import type { SipDispatch } from '../sipState';
import type { SipLog } from '../types';

export interface SessionStatesHost {
  slots: Pick<EngineSlots, 'sessionRef' | 'heldSessionRef' | 'consultSessionRef' | 'localStreamRef' | 'prefsRef' | 'stateRef'>;
  dispatch: SipDispatch;
  log: SipLog;
  waiting: CallWaiting;
  referrals: ReferralBook;
  farEnd: FarEndReferrals;
  recovery: CallRecovery;
  accepts: LocalAccepts;
  /** When the last INVITE arrived and the last outgoing INVITE left: the timing marks of the call set-up. */
  inviteArrivedAt: () => number;
  outgoingSentAt: () => number;
  /** A ringing call dropped here for a native call screen: its late end changes nothing. */
  isDroppedInbound: (session: Session) => boolean;
  closeNotificationOf: (session: Session) => void;
  /** The telephony state returns to idle; the outgoing call's identity is forgotten when the call ended normally. */
  idleReset: (withTeardownMarker: boolean) => void;
  outgoingEnded: () => void;
}

export class CallSessionStates {
  private wired = new WeakSet<Session>();
  private lastKnownNumber = new WeakMap<Session, string | null>();
  /** Calls ended here before their Terminated arrived (a BYE answered late, an ACK still awaited). */
  private endedLocally = new WeakSet<Session>();
  private hangupFallback: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly h: SessionStatesHost) {}

  private get current(): Session | null {
    return this.h.slots.sessionRef.current;
  }

  /** The number the far end's identity named for a call; a re-INVITE naming the same one changes nothing. */
  rememberNumber(session: Session, number: string | null): void {
    this.lastKnownNumber.set(session, number);
  }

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
        this.h.dispatch({ type: 'remoteIdentityLearned', party: line.party, number: line.number });
        this.lastKnownNumber.set(session, line.number);
      },
      onRefer: (referral) => this.h.farEnd.onRefer(session, referral),
    };
    session.stateChange.addListener((state) => {
      breadcrumb('sip', `session ${state}`, { callId: sessionIdOf(session) });
      switch (state) {
        case SessionState.Establishing:
          if (this.current !== session) return;
          // A call placed rings from the edge's first answer (onTrying, onProgress), not from its INVITE
          // leaving: its screen is then drawn after the edge's challenge instead of holding it up.
          if (!isInviter(session)) this.h.dispatch({ type: 'callRang' });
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

  private onEstablished(session: Session): void {
    this.h.accepts.settled(session);
    if (this.current !== session) return;
    this.h.dispatch({ type: 'callEstablished' });
    stopInboundRing();
    stopRingback();
    const pc = peerConnectionOf(session);
    setMuted(pc, this.h.slots.stateRef.current.isMuted);
    breadcrumb('sip.timing', isInviter(session) ? 't5_out' : 't5', {
      ms: Date.now() - (isInviter(session) ? this.h.outgoingSentAt() : this.h.inviteArrivedAt()),
    });
    watchPeerConnection(pc);
    watchOutboundRtp(pc, () => this.current === session && session.state === SessionState.Established, Date.now());
    if (!isInviter(session)) watchFirstInboundPacket(pc, this.h.inviteArrivedAt());
    this.h.recovery.armWatchdogs(session, pc);
    noteCallEstablished(session);
    try {
      // while a consult leg is up the user talks to its party; the call comes back to the ear after it
      if (!this.h.slots.consultSessionRef.current) playConnectionAudio(pc);
    } catch (e) {
      report(e, { tags: { sipPhase: 'remote-audio' } });
    }
    const replaced = this.h.referrals.takeOver(session);
    if (replaced) {
      this.h.log('referral.connected');
      replaced.bye().catch((e) => breadcrumb('sip', 'referred call BYE failed', { error: String(e) }));
    }
    this.h.closeNotificationOf(session);
    void startAudio().catch(() => undefined);
    if (this.h.slots.prefsRef.current.defaultSpeakerMode) {
      setSpeaker(true);
      this.h.dispatch({ type: 'speakerChanged', on: true });
    }
    if (pc) {
      const tracks = pc
        .getSenders()
        .map((s) => s.track)
        .filter((t): t is MediaStreamTrack => !!t);
      if (tracks.length) this.h.slots.localStreamRef.current = { getTracks: () => tracks };
    }
  }

  private onTerminating(session: Session): void {
    if (session === this.h.slots.heldSessionRef.current && session !== this.current) return;
    if (this.current !== session) {
      this.h.log('terminating.staleSession.skipped');
      return;
    }
    this.h.dispatch({ type: 'callEndingStarted' });
    this.h.recovery.disarmWatchdogs();
    stopRingback();
    stopInboundRing();
    // The BYE waits for the ACK (RFC 3261 15), up to Timer L: the call ends here now, and a call on hold
    // comes back at once rather than after that wait.
    const dialog = session.dialog as unknown as { ackWait?: boolean } | undefined;
    if (dialog?.ackWait) {
      this.h.log('terminating.ackWait.localTeardown', { held: !!this.h.slots.heldSessionRef.current });
      this.cancelHangupFallback();
      this.endCurrentLocally(session, true);
    }
  }

  private onTerminated(session: Session): void {
    emitCallSessionTerminated(sessionIdOf(session));
    if (this.h.isDroppedInbound(session) && this.current !== session) {
      this.h.log('terminated.droppedInbound.skipped');
      this.h.accepts.settled(session);
      return;
    }
    if (session === this.h.slots.heldSessionRef.current && session !== this.current) {
      this.h.waiting.onHeldTerminated(session);
      return;
    }
    if (session !== this.current && this.h.referrals.isReferredAway(session)) {
      this.h.log('terminated.referredAway');
      return;
    }
    if (this.current === session && this.h.referrals.has(session)) {
      // SIP.js ends a refused call before it hands over the refusal: decide once that has been read.
      queueMicrotask(() => this.afterReferralCall(session));
      return;
    }
    this.endCurrent(session);
  }

  /** The call placed for a REFER ended: back to the referred call when the target refused, else over. */
  private afterReferralCall(session: Session): void {
    if (this.current !== session) return;
    const after = this.h.referrals.ended(session);
    if (after && 'restore' in after) {
      this.h.accepts.settled(session);
      this.cancelHangupFallback();
      this.h.farEnd.restoreReferred(after.restore, after.heldLocally);
      return;
    }
    if (after) after.end.bye().catch(() => undefined);
    this.endCurrent(session);
  }

  private endCurrent(session: Session): void {
    if (this.current === session && this.h.slots.heldSessionRef.current && this.h.waiting.onActiveTerminatedWithHeld()) {
      this.h.accepts.settled(session);
      return;
    }
    if (this.current !== session) {
      if (this.current === null && !this.wired.has(session)) return;
      if (this.endedLocally.has(session)) {
        this.h.log('terminated.afterLocalTeardown');
        this.h.closeNotificationOf(session);
        return;
      }
      if (this.current !== null) {
        this.h.log('terminated.staleSession.skipped');
        this.h.closeNotificationOf(session);
        report('stale-session terminated late — teardown skipped', { level: 'info' });
      }
      this.h.accepts.settled(session);
      return;
    }
    this.h.accepts.settled(session);
    this.cancelHangupFallback();
    breadcrumb('sip', 'call ended');
    this.h.outgoingEnded();
    this.h.idleReset(true);
    this.h.closeNotificationOf(session);
  }

  /**
   * Ends the current call here without waiting for its Terminated: a call on hold takes its place (as
   * when the far end answers), otherwise the telephony state returns to idle. Its late end changes nothing.
   */
  private endCurrentLocally(session: Session, withTeardownMarker: boolean): void {
    this.endedLocally.add(session);
    this.h.accepts.settled(session);
    if (this.h.slots.heldSessionRef.current && this.h.waiting.onActiveTerminatedWithHeld()) return;
    this.h.idleReset(withTeardownMarker);
  }

  /** A hang-up was sent: if its call is still the current one after a while, it ends here. */
  armHangupFallback(session: Session): void {
    if (this.hangupFallback) clearTimeout(this.hangupFallback);
    this.hangupFallback = setTimeout(() => {
      this.hangupFallback = null;
      if (this.current !== session) return;
      breadcrumb('sip', 'hangup fallback teardown', undefined, 'debug');
      report('sip-call-fallback-teardown', { level: 'debug' });
      this.endCurrentLocally(session, false);
    }, HANGUP_FALLBACK_MS);
  }

  cancelHangupFallback(): void {
    if (this.hangupFallback) clearTimeout(this.hangupFallback);
    this.hangupFallback = null;
  }
}
