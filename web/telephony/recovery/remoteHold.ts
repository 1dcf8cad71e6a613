// Whether the far end's session description puts the call on hold: every audio section only sends or is
// inactive, by its own direction or, failing that, the session level's.
type Direction = 'sendrecv' | 'sendonly' | 'recvonly' | 'inactive';

const DIRECTION_LINE = /^a=(sendrecv|sendonly|recvonly|inactive)[ \t]*$/;

function directionOf(piece: string): Direction | null {
  for (const line of piece.split(/\r?\n/)) {
    const m = DIRECTION_LINE.exec(line);
    if (m) return m[1] as Direction;
  }
  return null;
}

export function isRemoteHoldSdp(sdp: string | null | undefined): boolean {
  if (!sdp) return false;
  const pieces = sdp.split(/(?:\r?\n)(?=m=)/);
  const session = pieces[0].startsWith('m=') ? null : (pieces.shift() ?? null);
  const audio = pieces.filter((p) => p.startsWith('m=audio'));
  if (!audio.length) return false;
  const sessionDirection = session === null ? null : directionOf(session);
  return audio.every((p) => {
    const d = directionOf(p) ?? sessionDirection ?? 'sendrecv';
    return d === 'sendonly' || d === 'inactive';
  });
}
