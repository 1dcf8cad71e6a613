// What happens to the calls when the SIP transport dies under them: legs that can no longer be signalled
// are ended locally; the active call stays up as an orphaned dialog while its media still flows.
import { Inviter, SessionState, type Session } from 'sip.js';

import { breadcrumb } from '../diagnostics/telemetry';
import type { SipLog, SipTransportLostEvent } from '../types';
import { peerConnectionOf } from '../media/holdSdp';
import { isIceConnected } from './iceRestart';
import { readInboundPackets } from './mediaStall';
import { isRemoteHoldSdp } from './remoteHold';

export const ORPHAN_MEDIA_PROBE_MS = 3000;
export const CALL_ENDED_CONNECTION_LOST_MESSAGE =
  'The connection to Korvanet was lost, so this call ended. Check your connection and call back if needed.';

export interface TransportLossHost {
  current: () => Session | null;
  held: () => Session | null;
  consult: () => Session | null;
  waiting: () => Session | null;
  clearWaiting: () => void;
  isOnHold: () => boolean;
  /** Keeps the call up as an orphaned dialog, to be ended or moved onto the line's next agent. */
  orphan: (session: Session) => void;
  endOrphanLocally: (session: Session, why: string) => void;
  /** "Call failed" with the connection-lost text. */
  showConnectionLost: () => void;
  log: SipLog;
}

/** Moves a leg to Terminated without signalling; its own Terminated handling then cleans up. */
export function forceTerminated(session: Session): void {
  if (session.state === SessionState.Terminated) return;
  try {
    (session as unknown as { stateTransition: (s: SessionState) => void }).stateTransition(SessionState.Terminated);
  } catch {
    try {
      void session.dispose().catch(() => undefined);
    } catch {
      // nothing left to release
    }
  }
}

export async function handleTransportLoss(e: SipTransportLostEvent, host: TransportLossHost): Promise<void> {
  const belongs = (s: Session | null): s is Session =>
    !!s && s.state !== SessionState.Terminated && (s === e.session || s.userAgent === e.session.userAgent);
  const current = host.current();
  const currentBelongs = belongs(current);
  const wasLive =
    currentBelongs &&
    (current.state === SessionState.Established || (current.state === SessionState.Establishing && current instanceof Inviter));
  const staysUp =
    currentBelongs && current.state === SessionState.Established && isIceConnected(peerConnectionOf(current)?.iceConnectionState);

  const waiting = host.waiting();
  const legs: Session[] = [];
  for (const s of [waiting, host.held(), host.consult(), staysUp ? null : current]) {
    if (belongs(s) && !legs.includes(s)) legs.push(s);
  }
  if (belongs(e.session) && !legs.includes(e.session) && !(staysUp && e.session === current)) legs.push(e.session);
  if (!legs.length && !staysUp) return;

  host.log('transportLost.endDialogsLocally', { reason: e.reason, uaGen: e.uaGen, legs: legs.length, wasLive, staysUp });
  breadcrumb(
    'sip',
    `transport lost under a live call (${e.reason}) — ending ${legs.length} leg(s) locally${staysUp ? '; probing the active call’s media' : ''}`,
    undefined,
    'warning',
  );
  for (const leg of legs) forceTerminated(leg);
  if (waiting && legs.includes(waiting)) host.clearWaiting();

  if (!staysUp) {
    if (wasLive) host.showConnectionLost();
    return;
  }
  const call = current as Session;
  host.orphan(call);
  const pc = peerConnectionOf(call);
  const before = await readInboundPackets(pc);
  await new Promise((r) => setTimeout(r, ORPHAN_MEDIA_PROBE_MS));
  // A hang-up meanwhile ended it (or sent its BYE); a call moved onto the line's new agent is still probed.
  const ended = () => host.current() !== call || (call.state as SessionState) !== SessionState.Established;
  if (ended()) return;
  const after = await readInboundPackets(pc);
  if (ended()) return;
  const onHold = host.isOnHold() || isRemoteHoldSdp(pc?.remoteDescription?.sdp);
  const flowing = isIceConnected(pc?.iceConnectionState) && (onHold || (before !== null && after !== null && after > before));
  host.log('transportLost.mediaProbe', { before, after, onHold, flowing });
  if (flowing) {
    breadcrumb('sip', 'transport lost but media still flowing — call kept as an orphaned dialog');
    return;
  }
  host.endOrphanLocally(call, 'media-down');
}
