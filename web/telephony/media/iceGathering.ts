// When a call's offer or answer may leave without waiting for the browser's gathering to finish.
// Without trickle ICE every candidate must be in the SDP we send, so the rule only ends the wait
// once the candidates that matter are in: with a TURN server configured, a relay candidate of the
// current ICE generation (it reaches the peer on any network; host and server-reflexive ones
// come before it). Without TURN the browser's own "complete" decides.

export interface GatheredCandidate {
  type: string | null;
  ufrag: string | null;
}

function urlsOf(server: RTCIceServer): string[] {
  return Array.isArray(server.urls) ? server.urls : [server.urls];
}

/** True when the configuration lists a TURN server (turn: or turns:). */
export function wantsRelay(iceServers: readonly RTCIceServer[] | undefined): boolean {
  return (iceServers ?? []).some((s) => urlsOf(s).some((u) => /^turns?:/i.test(String(u))));
}

/** The ICE user fragment of a local description (its generation); null when it has none. */
export function ufragOf(sdp: string | undefined): string | null {
  const m = /^a=ice-ufrag:(\S+)/m.exec(sdp ?? '');
  return m ? m[1] : null;
}

/** True when the description may be sent with what has been gathered so far. */
export function gatheredEnough(candidates: readonly GatheredCandidate[], ufrag: string | null, relayWanted: boolean): boolean {
  if (!relayWanted) return false;
  return candidates.some((c) => c.type === 'relay' && (ufrag === null || c.ufrag === null || c.ufrag === ufrag));
}
