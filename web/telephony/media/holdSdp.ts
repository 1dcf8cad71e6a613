// The SDP rewrites of hold and resume, the stuck-connection rollback that precedes every re-INVITE, and
// the one re-INVITE primitive that hold, resume, swap, call waiting and the recovery watchdogs share.
import { SessionState, type Session, type SessionDescriptionHandlerModifier } from 'sip.js';

import { untilAnswerAcked } from '../calls/answerAck';
import { setMuted } from './callAudio';
import { breadcrumb, report } from '../diagnostics/telemetry';

/** SDP passes unchanged; kept as the one place codec preferences would go. */
export const codecPreferenceModifier: SessionDescriptionHandlerModifier = (d) => Promise.resolve(d);

type Description = { type: RTCSdpType; sdp?: string };

function rewrite(description: Description, pairs: Array<[RegExp, string]>): Promise<RTCSessionDescriptionInit> {
  let sdp = description.sdp ?? '';
  for (const [from, to] of pairs) sdp = sdp.replace(from, to);
  // Older engines hand over an RTCSessionDescription, whose fields are prototype getters a spread would drop.
  return Promise.resolve({ type: description.type, sdp });
}

/** Hold: sendrecv → sendonly, then recvonly → inactive (the far end stops sending to us). */
export const holdModifier: SessionDescriptionHandlerModifier = (d) =>
  rewrite(d as Description, [
    [/a=sendrecv/g, 'a=sendonly'],
    [/a=recvonly/g, 'a=inactive'],
  ]);

/** Resume: the inverse rewrite; sendonly → sendrecv, then inactive → recvonly. */
export const unholdModifier: SessionDescriptionHandlerModifier = (d) =>
  rewrite(d as Description, [
    [/a=sendonly/g, 'a=sendrecv'],
    [/a=inactive/g, 'a=recvonly'],
  ]);

export function peerConnectionOf(session: Session | null | undefined): RTCPeerConnection | undefined {
  const sdh = session?.sessionDescriptionHandler as unknown as { peerConnection?: RTCPeerConnection } | undefined;
  return sdh?.peerConnection;
}

/** A connection left in a half-finished offer cannot take a new one; roll it back first. */
export async function recoverStuckPeerConnection(session: Session | null | undefined): Promise<void> {
  const pc = peerConnectionOf(session);
  const state = pc?.signalingState;
  if (!pc || !state || state === 'stable') return;
  breadcrumb('sip', `PC stuck in ${state} — attempting rollback`, undefined, 'warning');
  try {
    await pc.setLocalDescription({ type: 'rollback' });
  } catch (e) {
    report('PC rollback failed', { level: 'warning', extra: { error: String(e), signalingState: state } });
  }
}

/**
 * A held call must not carry the user's microphone: sendonly keeps RTP flowing to the held party, so the
 * tracks are switched off while held and given back the mute flag on resume.
 */
export function applyHeldMedia(session: Session | null | undefined, held: boolean, muted: boolean): void {
  setMuted(peerConnectionOf(session), held || muted);
}

export type ReinviteOutcome = { accepted: true } | { accepted: false; code: number; reason: string };

/**
 * Sends one hold or resume re-INVITE (after the rollback) and answers how the far end took it; a request
 * that cannot be sent rejects with its failure. Callers own the in-flight marks and the user-facing texts.
 */
export async function sendHoldReinvite(session: Session, hold: boolean): Promise<ReinviteOutcome> {
  if (session.state !== SessionState.Established) throw new Error(`Invalid session state ${session.state}`);
  // a re-INVITE never crosses the transaction of the answer it follows
  await untilAnswerAcked(session);
  if (session.state !== SessionState.Established) throw new Error(`Invalid session state ${session.state}`);
  await recoverStuckPeerConnection(session);
  // SIP.js keeps a re-INVITE's modifiers for every later offer and answer of the call; a refused hold
  // must not leave the next renegotiation (the far end's, an ICE restart) silently holding it.
  const kept = session.sessionDescriptionHandlerModifiersReInvite;
  const restore = () => {
    session.sessionDescriptionHandlerModifiersReInvite = kept;
  };
  return new Promise<ReinviteOutcome>((resolve, reject) => {
    session
      .invite({
        sessionDescriptionHandlerModifiers: [hold ? holdModifier : unholdModifier],
        requestDelegate: {
          onAccept: () => resolve({ accepted: true }),
          onReject: (response) => {
            restore();
            resolve({ accepted: false, code: response.message.statusCode ?? 0, reason: response.message.reasonPhrase ?? '' });
          },
        },
      })
      .catch((e) => {
        restore();
        reject(e);
      });
  });
}

/** Resumes a call whose failure nobody is shown (consult end, promotion, rollback after a failed answer). */
export async function resumeQuietly(session: Session, onDone: (accepted: boolean) => void): Promise<void> {
  try {
    const outcome = await sendHoldReinvite(session, false);
    onDone(outcome.accepted);
  } catch (e) {
    report(e, { level: 'warning', tags: { sipPhase: 'resume' } });
    onDone(false);
  }
}
