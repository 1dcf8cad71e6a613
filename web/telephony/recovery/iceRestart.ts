// ICE restart by re-INVITE and the watchdog that runs it when a call's media path breaks: one restart per
// episode (busy re-INVITEs retried, one crossed by the far end's sent again as glare asks: reinviteGlare.ts),
// and a teardown when ICE has not come back within the give-up time.
import {
  RequestPendingError,
  SessionState,
  type Session,
  type SessionDescriptionHandlerModifier,
  type SessionDescriptionHandlerOptions,
} from 'sip.js';

import { holdModifier, peerConnectionOf, unholdModifier } from '../media/holdSdp';
import { breadcrumb, report } from '../diagnostics/telemetry';
import { glareRetryDelayMs } from './reinviteGlare';
import type { SipLog } from '../types';

export const ICE_RESTART_DELAY_MS = 2000;
export const ICE_RESTART_GIVE_UP_MS = 15000;
export const ICE_RESTART_BUSY_RETRY_MS = 1000;
export const ICE_RESTART_REINVITE_TIMEOUT_MS = 10000;
/**
 * How long a restart offer waits for its new candidates. The media path is already broken, so the offer
 * leaves on time with the candidates there are (host ones come at once, a nearby relay within this) rather
 * than waiting for a gathering that cannot finish while UDP or the TURN server is out of reach.
 */
export const ICE_RESTART_GATHER_MS = 300;

/** 'busy': a re-INVITE of ours was in progress; 'glare': the far end's crossed ours (491 Request Pending). */
export type IceRestartOutcome = 'accepted' | 'rejected' | 'busy' | 'glare' | 'timeout' | 'error' | 'not-established';

/** The session-description modifiers a re-INVITE needs to keep the call's hold state (hold or resume rewrite). */
export type HoldModifiers = (onHold: boolean) => SessionDescriptionHandlerModifier[];

/** The in-call operations' rewrites: a restarted held call offers as held, a live one as live. */
export const callHoldModifiers: HoldModifiers = (onHold) => [onHold ? holdModifier : unholdModifier];

export function isIceTrouble(state: string | null | undefined): boolean {
  return state === 'disconnected' || state === 'failed';
}

export function isIceConnected(state: string | null | undefined): boolean {
  return state === 'connected' || state === 'completed';
}

type ReinviteSlots = {
  sessionDescriptionHandlerOptionsReInvite: { offerOptions?: RTCOfferOptions } & Record<string, unknown>;
  sessionDescriptionHandlerModifiersReInvite: SessionDescriptionHandlerModifier[];
  pendingReinvite?: boolean;
};

function isBusyFailure(e: unknown): boolean {
  return e instanceof RequestPendingError || /reinvite in progress/i.test(e instanceof Error ? e.message : String(e));
}

/** Sends an ICE-restart offer in a re-INVITE. Never rejects; every failure is an outcome. */
export function attemptIceRestart(
  session: Session,
  o: { onHold: boolean; timeoutMs?: number; holdModifiers?: HoldModifiers },
): Promise<IceRestartOutcome> {
  if (session.state !== SessionState.Established) return Promise.resolve('not-established');
  const slots = session as unknown as ReinviteSlots;
  if (slots.pendingReinvite) return Promise.resolve('busy');
  const pc = peerConnectionOf(session);
  if (!pc) return Promise.resolve('error');
  if (pc.signalingState && pc.signalingState !== 'stable') return Promise.resolve('busy');

  const savedOptions = slots.sessionDescriptionHandlerOptionsReInvite;
  const savedModifiers = slots.sessionDescriptionHandlerModifiersReInvite;
  return new Promise<IceRestartOutcome>((resolve) => {
    let done = false;
    // Later re-INVITEs (hold, resume, an answer to the far end) must not carry the ICE restart.
    const finish = (outcome: IceRestartOutcome) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      slots.sessionDescriptionHandlerOptionsReInvite = savedOptions;
      slots.sessionDescriptionHandlerModifiersReInvite = savedModifiers;
      resolve(outcome);
    };
    const timer = setTimeout(() => finish('timeout'), o.timeoutMs ?? ICE_RESTART_REINVITE_TIMEOUT_MS);
    try {
      session
        .invite({
          sessionDescriptionHandlerOptions: {
            ...savedOptions,
            offerOptions: { ...savedOptions.offerOptions, iceRestart: true },
            iceGatheringTimeout: ICE_RESTART_GATHER_MS,
          } as SessionDescriptionHandlerOptions,
          sessionDescriptionHandlerModifiers: (o.holdModifiers ?? callHoldModifiers)(o.onHold),
          requestDelegate: {
            onAccept: () => finish('accepted'),
            onReject: (r) => finish(r.message.statusCode === 491 ? 'glare' : 'rejected'),
          },
        })
        .catch((e) => finish(isBusyFailure(e) ? 'busy' : 'error'));
    } catch (e) {
      finish(isBusyFailure(e) ? 'busy' : 'error');
    }
  });
}

export interface WatchdogHost {
  isCurrent: (session: Session) => boolean;
  isOnHold: () => boolean;
  isOrphaned: (session: Session) => boolean;
  holdModifiers?: HoldModifiers;
  /** Ends the call after a watchdog gave up: idle state, then a local end (orphaned dialog) or BYE. */
  endAfterWatchdog: (session: Session, orphanWhy: string) => void;
  log: SipLog;
}

/** Watches one established call's ICE state; answers the stop function. */
export function startIceWatchdog(session: Session, pc: RTCPeerConnection, host: WatchdogHost): () => void {
  let restartTimer: ReturnType<typeof setTimeout> | null = null;
  let giveUpTimer: ReturnType<typeof setTimeout> | null = null;
  let restarted = false;
  let stopped = false;

  const cancelRestart = () => {
    if (restartTimer) clearTimeout(restartTimer);
    restartTimer = null;
  };
  const cancelAll = () => {
    cancelRestart();
    if (giveUpTimer) clearTimeout(giveUpTimer);
    giveUpTimer = null;
  };

  const teardown = (why: string) => {
    cancelAll();
    if (stopped || !host.isCurrent(session) || isIceConnected(pc.iceConnectionState)) return;
    stop();
    host.log('iceWatchdog.teardown', { why, ice: pc.iceConnectionState });
    breadcrumb('sip', 'ICE watchdog fired — receiver-side teardown (BYE never landed)', { why }, 'warning');
    report('sip-call-ice-watchdog-teardown', { level: 'warning', fingerprint: ['sip-call-ice-watchdog-teardown'] });
    host.endAfterWatchdog(session, `ice-${why}`);
  };

  const tryRestart = () => {
    restartTimer = null;
    if (stopped || !host.isCurrent(session) || session.state !== SessionState.Established) return;
    if (!isIceTrouble(pc.iceConnectionState) || restarted) return;
    if (host.isOrphaned(session)) return teardown('orphaned');
    void attemptIceRestart(session, { onHold: host.isOnHold(), holdModifiers: host.holdModifiers }).then((outcome) => {
      host.log('iceRestart.outcome', { outcome, ice: pc.iceConnectionState });
      if (stopped || !host.isCurrent(session)) return;
      if (outcome === 'busy' || outcome === 'glare') {
        if (giveUpTimer && isIceTrouble(pc.iceConnectionState) && !restartTimer) {
          restartTimer = setTimeout(tryRestart, outcome === 'glare' ? glareRetryDelayMs(session) : ICE_RESTART_BUSY_RETRY_MS);
        }
        return;
      }
      restarted = true;
      if (outcome === 'rejected' || outcome === 'error') {
        breadcrumb('sip', `ICE restart ${outcome} — tearing down`, undefined, 'warning');
        teardown(`restart-${outcome}`);
      }
    });
  };

  const onChange = () => {
    if (stopped) return;
    const s = pc.iceConnectionState;
    if (isIceTrouble(s)) {
      if (!giveUpTimer) {
        breadcrumb('sip', `ICE ${s} — restart episode begins`, undefined, 'warning');
        restarted = false;
        giveUpTimer = setTimeout(() => {
          giveUpTimer = null;
          teardown('give-up');
        }, ICE_RESTART_GIVE_UP_MS);
      }
      if (!restarted) {
        if (s === 'failed') cancelRestart();
        if (!restartTimer) restartTimer = setTimeout(tryRestart, s === 'failed' ? 0 : ICE_RESTART_DELAY_MS);
      }
    } else if (isIceConnected(s)) {
      cancelRestart();
      restarted = false;
      if (giveUpTimer) {
        clearTimeout(giveUpTimer);
        giveUpTimer = null;
        host.log('iceWatchdog.recovered');
      }
    }
  };

  function stop(): void {
    stopped = true;
    cancelAll();
    pc.removeEventListener?.('iceconnectionstatechange', onChange);
  }

  pc.addEventListener('iceconnectionstatechange', onChange);
  // A call that comes up already in trouble starts its episode at once.
  if (isIceTrouble(pc.iceConnectionState)) onChange();
  return stop;
}
