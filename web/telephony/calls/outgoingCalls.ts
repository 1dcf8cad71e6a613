// Placing a call: the line wait, the INVITE and its options, ringback and early media, and when the far end
// is first heard.
import { Inviter, SessionState, UserAgent, type InviterOptions, type Session } from 'sip.js';
import { startRingback, stopRingback } from '../media/callAudio';
import { isEngineEmergencyTarget, maybeHandleEmergencyDial, toSipDialTarget } from './dialTarget';
import { DialCancelledError, SIP_NOT_READY_MESSAGE, SIP_READY_WAIT_MS, isSipIdentityMismatch } from '../line/lineReadiness';
import { readReasonHeaders, sipRejectUserAlert } from '../sipAnswers';
import { readRemoteIdentityFromResponse, readRemoteNumberFromResponse } from '../callerId/remoteIdentity';
import type { IncomingResponse } from 'sip.js/lib/core';
import { watchPeerConnection } from '../diagnostics/callDiagnostics';
import { codecPreferenceModifier, peerConnectionOf } from '../media/holdSdp';
import { playConnectionAudio } from '../media/remoteAudio';
import { acceptForkedAnswers } from '../recovery/forkedAnswer';
import { attemptIceRestart, type HoldModifiers } from '../recovery/iceRestart';
import { maskSipUserPart } from '../diagnostics/sipMask';
import { breadcrumb } from '../diagnostics/telemetry';
import type { SipLog } from '../types';
import {
  EARLY_MEDIA_POLL_MS,
  EARLY_MEDIA_MAX_MS,
  ALREADY_ACTIVE_MESSAGE,
  CallFailureShownError,
  type EngineSlots,
} from './callEngineShared';
import type { SipDispatch } from '../sipState';

export interface OutgoingHost {
  slots: Pick<EngineSlots, 'uaRef' | 'sessionRef' | 'realmRef' | 'sipIdentityRef' | 'waitForSipReadyRef' | 'prefsRef'>;
  dispatch: SipDispatch;
  log: SipLog;
  alert: (title: string, message?: string) => void;
  holdModifiers?: HoldModifiers;
  /** Attaches the engine's state handling to a call that becomes current. */
  wire: (session: Session) => void;
  /** The number the far end's identity named for a call. */
  rememberNumber: (session: Session, number: string) => void;
}

export class OutgoingCalls {
  /** A dial waiting for the line: hang-up cancels it. */
  private dialWait: { cancelled: boolean } | null = null;
  /** How far the caller identity of the responses has been applied to the call being placed. */
  private identityStage: 'none' | 'progress' | 'final' = 'none';
  private earlyMediaWatched = new WeakSet<Session>();
  private rejectShown = new WeakSet<Session>();
  private sentAt = 0;
  // Settles once the call being placed is first answered (provisionally or finally) by the edge or far end.
  private outboundHeard: { inviter: Session; heard: Promise<void> } | null = null;

  constructor(private readonly h: OutgoingHost) {}

  private get current(): Session | null {
    return this.h.slots.sessionRef.current;
  }

  /** When the last outgoing INVITE was sent. */
  get lastSentAt(): number {
    return this.sentAt;
  }

  // --- placing a call ---

  async makeCall(number: string): Promise<void> {
    const target = toSipDialTarget(number);
    if (target !== number) this.h.log('makeCall.normalized', { from: maskSipUserPart(number), to: maskSipUserPart(target) });
    if (this.current || this.dialWait) throw new Error(ALREADY_ACTIVE_MESSAGE);

    const wait = this.h.slots.waitForSipReadyRef.current;
    const canBecomeReady = () => {
      try {
        return wait?.canBecomeReady ? wait.canBecomeReady() !== false : true;
      } catch {
        return true;
      }
    };
    if (
      wait &&
      (!this.h.slots.uaRef.current || this.h.slots.sipIdentityRef.current.active === null) &&
      !isSipIdentityMismatch(this.h.slots) &&
      !isEngineEmergencyTarget(target) &&
      canBecomeReady()
    ) {
      const token = { cancelled: false };
      this.dialWait = token;
      this.h.log('makeCall.awaitSip');
      this.h.dispatch({ type: 'lineWaitStarted' });
      const began = Date.now();
      let ready = false;
      try {
        ready = await wait(SIP_READY_WAIT_MS, () => token.cancelled);
      } finally {
        if (this.dialWait === token) this.dialWait = null;
        this.h.dispatch({ type: 'lineWaitEnded' });
        this.h.log('makeCall.awaitSip.done', { ready, cancelled: token.cancelled, waitedMs: Date.now() - began });
      }
      if (token.cancelled) throw new DialCancelledError();
      if (this.current) throw new Error(ALREADY_ACTIVE_MESSAGE);
      if (!ready && !isSipIdentityMismatch(this.h.slots) && canBecomeReady()) throw new Error(SIP_NOT_READY_MESSAGE);
    }

    const ua = this.h.slots.uaRef.current;
    const identity = this.h.slots.sipIdentityRef.current;
    if (isEngineEmergencyTarget(target) && (!ua || identity.active === null || identity.active !== identity.desired)) {
      // The line is being rebuilt: an emergency number goes to the phone dialler, never to a failure.
      this.h.log('makeCall.emergency.lineNotReady');
      await maybeHandleEmergencyDial(target, 'connecting');
      throw new DialCancelledError();
    }
    if (!ua) throw new Error('SIP not connected');
    if (identity.active === null) {
      this.h.log('makeCall.blocked.identity', { reason: 'not-registered' });
      throw new Error('Not connected to your account yet. Please wait a moment and try again.');
    }
    if (identity.active !== identity.desired) {
      this.h.log('makeCall.blocked.identity', { reason: 'identity-mismatch' });
      throw new Error('Still switching accounts. Please wait for the line to reconnect before calling.');
    }
    const realm = this.h.slots.realmRef.current;
    const uri = UserAgent.makeURI(target.includes('@') ? `sip:${target}` : `sip:${target}@${realm}`);
    if (!target || !uri) throw new Error('Invalid target URI');

    const hide = !!this.h.slots.prefsRef.current.hideCallerId;
    this.publishOutgoing(number, hide ? null : number);
    await this.placeOutgoing(new Inviter(ua, uri, this.outgoingOptions(hide)));
  }

  /** A withheld caller ID goes out as an anonymous From with Privacy: id; the edge still knows who calls. */
  outgoingOptions(hide: boolean): InviterOptions {
    const realm = this.h.slots.realmRef.current;
    return {
      earlyMedia: true,
      ...(hide ? { params: { fromDisplayName: 'Anonymous', fromUri: `sip:anonymous@${realm}` }, extraHeaders: ['Privacy: id'] } : {}),
    };
  }

  publishOutgoing(party: string, number: string | null): void {
    this.h.dispatch({ type: 'outgoingCallStarted', party, number });
    this.identityStage = 'none';
  }

  /**
   * Sends an outgoing call's INVITE as the current call, with its ringback, caller identity and failure
   * alert. `onRefused` hears a final failure response; a failure to send passes to the caller.
   */
  async placeOutgoing(inviter: Inviter, onRefused?: (statusCode: number) => void): Promise<void> {
    this.h.slots.sessionRef.current = inviter;
    this.h.wire(inviter);
    acceptForkedAnswers(inviter, (s) => {
      this.h.log('makeCall.forkedAnswer.reoffer');
      void attemptIceRestart(s, { onHold: false, holdModifiers: this.h.holdModifiers }).then((outcome) =>
        this.h.log('makeCall.forkedAnswer.outcome', { outcome }),
      );
    });
    this.sentAt = Date.now();
    breadcrumb('sip.timing', 't1_out');
    let settle = () => undefined as void;
    const heard = new Promise<void>((resolve) => (settle = resolve));
    this.outboundHeard = { inviter, heard };

    let ringbackStarted = false;
    const ringbackOnce = () => {
      if (ringbackStarted || this.current !== inviter) return;
      ringbackStarted = true;
      startRingback();
    };
    const applyIdentity = (response: IncomingResponse, stage: 'progress' | 'final') => {
      if (this.identityStage === 'final' || this.current !== inviter) return;
      const party = readRemoteIdentityFromResponse(response.message);
      if (party) {
        const num = readRemoteNumberFromResponse(response.message);
        this.h.dispatch({ type: 'remoteIdentityLearned', party, number: num ?? undefined });
        if (num) this.h.rememberNumber(inviter, num);
        this.identityStage = stage;
      }
      if (stage === 'final') this.identityStage = 'final';
    };

    try {
      await inviter.invite({
        sessionDescriptionHandlerModifiers: [codecPreferenceModifier],
        requestDelegate: {
          onTrying: () => {
            settle();
            if (this.current !== inviter) return;
            this.h.dispatch({ type: 'callRang' });
            ringbackOnce();
          },
          onProgress: (response) => {
            settle();
            if (this.current === inviter && inviter.state === SessionState.Establishing) this.h.dispatch({ type: 'callRang' });
            ringbackOnce();
            if (response.message.statusCode === 183 && response.message.body) this.watchEarlyMedia(inviter);
            applyIdentity(response, 'progress');
          },
          onAccept: (response) => {
            settle();
            stopRingback();
            breadcrumb('sip.timing', 't4_out', { ms: Date.now() - this.sentAt });
            applyIdentity(response, 'final');
          },
          onReject: (response) => {
            settle();
            onRefused?.(response.message.statusCode ?? 0);
            const a = sipRejectUserAlert(response.message.statusCode, readReasonHeaders(response.message));
            if (a) {
              this.rejectShown.add(inviter);
              this.h.alert(a.title, a.message);
            }
          },
        },
      });
    } catch (error) {
      settle();
      if (this.outboundHeard?.inviter === inviter) this.outboundHeard = null;
      if (this.current === inviter) {
        this.h.slots.sessionRef.current = null;
        this.h.dispatch({ type: 'callDropped' });
      }
      stopRingback();
      if (this.rejectShown.has(inviter)) throw new CallFailureShownError(error);
      throw error;
    }
  }

  /**
   * Resolves once the call just placed has been answered by the edge or the far end (past any
   * challenge: a provisional or a final response), or after limitMs: on a fast link its first screen
   * is drawn after that exchange rather than in its way. It answers whether that call is still on: one
   * refused at once (busy, do-not-disturb) has ended by then, and has no call screen to open.
   */
  whenOutboundHeard(limitMs: number): Promise<boolean> {
    const o = this.outboundHeard;
    if (!o || this.current !== o.inviter) return Promise.resolve(false);
    return new Promise<boolean>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        resolve(this.current === o.inviter);
      };
      const timer = setTimeout(done, limitMs);
      void o.heard.then(done);
    });
  }

  /** Hang-up during the line wait: the waiting dial fails as cancelled. */
  cancelDialWait(): void {
    if (!this.dialWait) return;
    this.dialWait.cancelled = true;
    this.dialWait = null;
    this.h.log('makeCall.awaitSip.cancelled', { reason: 'hangup' });
  }

  /** The current call is over: nothing waits for its first answer any more. */
  forgetCurrent(): void {
    this.outboundHeard = null;
  }

  /** The current call ended normally: the next one starts without a caller identity applied. */
  callEnded(): void {
    this.identityStage = 'none';
  }

  dispose(): void {
    if (this.dialWait) this.dialWait.cancelled = true;
    this.dialWait = null;
  }

  private watchEarlyMedia(session: Session): void {
    if (this.earlyMediaWatched.has(session)) return;
    this.earlyMediaWatched.add(session);
    const began = Date.now();
    const timer = setInterval(() => {
      if (this.current !== session || session.state !== SessionState.Establishing || Date.now() - began > EARLY_MEDIA_MAX_MS) {
        clearInterval(timer);
        return;
      }
      const pc = peerConnectionOf(session);
      watchPeerConnection(pc);
      const receiver = pc?.getReceivers().find((r) => r.track?.kind === 'audio');
      if (!receiver) return;
      // the far end's early audio (announcements, network ringback) is heard, not only counted
      playConnectionAudio(pc);
      receiver.getStats().then(
        (stats) => {
          let packets = 0;
          stats.forEach((s: { type?: string; kind?: string; mediaType?: string; packetsReceived?: number }) => {
            if (s.type === 'inbound-rtp' && (s.kind === 'audio' || s.mediaType === 'audio'))
              packets = Math.max(packets, s.packetsReceived ?? 0);
          });
          if (packets > 0 && this.current === session && session.state === SessionState.Establishing) {
            clearInterval(timer);
            stopRingback();
            this.h.log('earlyMedia.flowing', { packets, elapsedMs: Date.now() - began });
          }
        },
        () => undefined,
      );
    }, EARLY_MEDIA_POLL_MS);
  }
}
