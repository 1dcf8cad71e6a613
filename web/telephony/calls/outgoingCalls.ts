// Placing a call: the line wait, the INVITE and its options, ringback and early media, and when the far end
// is first heard.
import { Inviter, SessionState, UserAgent, type InviterOptions, type Session } from 'sip.js';
import { startRingback, stopRingback } from '../media/callAudio';
import { isEngineEmergencyTarget, maybeHandleEmergencyDial, toSipDialTarget } from './dialTarget';
import {
  DialCancelledError,
  SIP_NOT_READY_MESSAGE,
  SIP_READY_WAIT_MS,
  isSipIdentityMismatch,
} from '../line/lineReadiness';
import {
  readReasonHeaders,
  readRemoteIdentityFromResponse,
  readRemoteNumberFromResponse,
  sipRejectUserAlert,
} from '../sipErrors';
import type { IncomingResponse } from 'sip.js/lib/core';
import { watchPeerConnection } from '../diagnostics/callDiagnostics';
import { codecPreferenceModifier, peerConnectionOf } from '../media/holdSdp';
import { playConnectionAudio } from '../media/remoteAudio';
import { acceptForkedAnswers } from '../recovery/forkedAnswer';
import { attemptIceRestart } from '../recovery/iceRestart';
import { maskSipUserPart } from '../diagnostics/sipMask';
import { breadcrumb } from '../diagnostics/telemetry';
import {
  EARLY_MEDIA_POLL_MS,
  EARLY_MEDIA_MAX_MS,
  ALREADY_ACTIVE_MESSAGE,
  CallFailureShownError,
} from './callEngineShared';
import { EngineBase } from './engineBase';

export abstract class OutgoingCalls extends EngineBase {
  // --- placing a call ---

  async makeCall(number: string): Promise<void> {
    const target = toSipDialTarget(number);
    if (target !== number) this.log('makeCall.normalized', { from: maskSipUserPart(number), to: maskSipUserPart(target) });
    if (this.current || this.dialWait) throw new Error(ALREADY_ACTIVE_MESSAGE);

    const wait = this.slots.waitForSipReadyRef.current;
    const canBecomeReady = () => {
      try {
        return wait?.canBecomeReady ? wait.canBecomeReady() !== false : true;
      } catch {
        return true;
      }
    };
    if (
      wait &&
      (!this.slots.uaRef.current || this.slots.sipIdentityRef.current.active === null) &&
      !isSipIdentityMismatch(this.slots) &&
      !isEngineEmergencyTarget(target) &&
      canBecomeReady()
    ) {
      const token = { cancelled: false };
      this.dialWait = token;
      this.log('makeCall.awaitSip');
      this.set.setAwaitingLine(true);
      const began = Date.now();
      let ready = false;
      try {
        ready = await wait(SIP_READY_WAIT_MS, () => token.cancelled);
      } finally {
        if (this.dialWait === token) this.dialWait = null;
        this.set.setAwaitingLine(false);
        this.log('makeCall.awaitSip.done', { ready, cancelled: token.cancelled, waitedMs: Date.now() - began });
      }
      if (token.cancelled) throw new DialCancelledError();
      if (this.current) throw new Error(ALREADY_ACTIVE_MESSAGE);
      if (!ready && !isSipIdentityMismatch(this.slots) && canBecomeReady()) throw new Error(SIP_NOT_READY_MESSAGE);
    }

    const ua = this.slots.uaRef.current;
    const identity = this.slots.sipIdentityRef.current;
    if (isEngineEmergencyTarget(target) && (!ua || identity.active === null || identity.active !== identity.desired)) {
      // The line is being rebuilt: an emergency number goes to the phone dialler, never to a failure.
      this.log('makeCall.emergency.lineNotReady');
      await maybeHandleEmergencyDial(target, 'connecting');
      throw new DialCancelledError();
    }
    if (!ua) throw new Error('SIP not connected');
    if (identity.active === null) {
      this.log('makeCall.blocked.identity', { reason: 'not-registered' });
      throw new Error('Not connected to your account yet. Please wait a moment and try again.');
    }
    if (identity.active !== identity.desired) {
      this.log('makeCall.blocked.identity', { reason: 'identity-mismatch' });
      throw new Error('Still switching accounts. Please wait for the line to reconnect before calling.');
    }
    const realm = this.slots.realmRef.current;
    const uri = UserAgent.makeURI(target.includes('@') ? `sip:${target}` : `sip:${target}@${realm}`);
    if (!target || !uri) throw new Error('Invalid target URI');

    const hide = !!this.slots.prefsRef.current.hideCallerId;
    this.publishOutgoing(number, hide);
    await this.placeOutgoing(new Inviter(ua, uri, this.outgoingOptions(hide)));
  }

  /** A withheld caller ID goes out as an anonymous From with Privacy: id; the edge still knows who calls. */
  protected outgoingOptions(hide: boolean): InviterOptions {
    const realm = this.slots.realmRef.current;
    return {
      earlyMedia: true,
      ...(hide ? { params: { fromDisplayName: 'Anonymous', fromUri: `sip:anonymous@${realm}` }, extraHeaders: ['Privacy: id'] } : {}),
    };
  }

  protected publishOutgoing(party: string, hide: boolean): void {
    this.set.setRemoteParty(party);
    this.set.setRemoteNumber(hide ? null : party);
    this.set.setCallContext?.(null);
    this.set.setDirection('outbound');
    this.set.setCallState('initiating');
    this.identityStage = 'none';
  }

  /**
   * Sends an outgoing call's INVITE as the current call, with its ringback, caller identity and failure
   * alert. `onRefused` hears a final failure response; a failure to send passes to the caller.
   */
  protected async placeOutgoing(inviter: Inviter, onRefused?: (statusCode: number) => void): Promise<void> {
    this.slots.sessionRef.current = inviter;
    this.wireSessionEvents(inviter);
    acceptForkedAnswers(inviter, (s) => {
      this.log('makeCall.forkedAnswer.reoffer');
      void attemptIceRestart(s, { onHold: false, holdModifiers: this.deps.holdModifiers }).then((outcome) =>
        this.log('makeCall.forkedAnswer.outcome', { outcome }),
      );
    });
    this.outgoingSentAt = Date.now();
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
        this.set.setRemoteParty(party);
        const num = readRemoteNumberFromResponse(response.message);
        if (num) {
          this.set.setRemoteNumber(num);
          this.lastKnownNumber.set(inviter, num);
        }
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
            this.set.setCallState('ringing');
            ringbackOnce();
          },
          onProgress: (response) => {
            settle();
            if (this.current === inviter && inviter.state === SessionState.Establishing) this.set.setCallState('ringing');
            ringbackOnce();
            if (response.message.statusCode === 183 && response.message.body) this.watchEarlyMedia(inviter);
            applyIdentity(response, 'progress');
          },
          onAccept: (response) => {
            settle();
            stopRingback();
            breadcrumb('sip.timing', 't4_out', { ms: Date.now() - this.outgoingSentAt });
            applyIdentity(response, 'final');
          },
          onReject: (response) => {
            settle();
            onRefused?.(response.message.statusCode ?? 0);
            const a = sipRejectUserAlert(response.message.statusCode, readReasonHeaders(response.message));
            if (a) {
              this.rejectShown.add(inviter);
              this.alert(a.title, a.message);
            }
          },
        },
      });
    } catch (error) {
      settle();
      if (this.outboundHeard?.inviter === inviter) this.outboundHeard = null;
      if (this.current === inviter) {
        this.slots.sessionRef.current = null;
        this.set.setCallState('idle');
        this.clearParty();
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

  protected watchEarlyMedia(session: Session): void {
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
            if (s.type === 'inbound-rtp' && (s.kind === 'audio' || s.mediaType === 'audio')) packets = Math.max(packets, s.packetsReceived ?? 0);
          });
          if (packets > 0 && this.current === session && session.state === SessionState.Establishing) {
            clearInterval(timer);
            stopRingback();
            this.log('earlyMedia.flowing', { packets, elapsedMs: Date.now() - began });
          }
        },
        () => undefined,
      );
    }, EARLY_MEDIA_POLL_MS);
  }
}
