// The ends of a call's DTLS handshake. Answering an offer that leaves the choice to us (a=setup:actpass),
// we take the server end (passive): the caller then starts the handshake once it has our answer. Sent
// before the answer, our ClientHello is answered by the shell's web engine only after a retransmission
// (about 50 ms; set-up bench shell → Chromium: first audio ~80 ms sooner). Only a first answer: later ones
// keep the role the call already has (the browser refuses a change). A far end's answer that leaves the
// role open is read as the one it must take.
const SETUP = /^a=setup:(\S+)/gm;

/** True when every a=setup of the offer is actpass: the answerer may take either end. */
export function leavesRoleToAnswerer(offerSdp: string): boolean {
  const roles = [...offerSdp.matchAll(SETUP)].map((m) => m[1].toLowerCase());
  return roles.length > 0 && roles.every((r) => r === 'actpass');
}

/** The answer with the DTLS server end taken, where the offer left the role to us; otherwise as it stands. */
export function answerAsDtlsServer(offerSdp: string, answerSdp: string): string {
  return leavesRoleToAnswerer(offerSdp) ? answerSdp.replace(/^a=setup:active\b/gm, 'a=setup:passive') : answerSdp;
}

function roleOf(sdp: string | null | undefined): string | null {
  const m = SETUP.exec(sdp ?? '');
  SETUP.lastIndex = 0;
  return m ? m[1].toLowerCase() : null;
}

/**
 * A far end's answer with a=setup:actpass (baresip answering a re-INVITE), which the browser refuses as
 * an answer, read as the role it must take: the one it has in the call (an ICE restart keeps the DTLS
 * association), or, before any, the client end, ours being the server end as in our own first answers.
 */
export function answerWithDtlsRole(answerSdp: string, call: { localSdp?: string | null; remoteSdp?: string | null }): string {
  if (!/^a=setup:actpass\b/im.test(answerSdp)) return answerSdp;
  const remote = roleOf(call.remoteSdp);
  const local = roleOf(call.localSdp);
  const role = remote === 'active' || remote === 'passive' ? remote : local === 'active' ? 'passive' : 'active';
  return answerSdp.replace(/^a=setup:actpass\b/gim, `a=setup:${role}`);
}
