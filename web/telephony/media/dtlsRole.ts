// Which end of a first answer's DTLS handshake we take. Answering an offer that leaves the choice to us
// (a=setup:actpass), we take the server end (passive): the caller then starts the handshake once it
// has our answer. Sent before the answer, our ClientHello is answered by the shell's web engine only
// after a retransmission (about 50 ms; set-up bench shell → Chromium: first audio ~80 ms sooner).
// Only a first answer: later ones keep the role the call already has (the browser refuses a change).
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
