// An answer's media directions within what its offer allows. The hold and resume rewrites stay on a call's
// later offers and answers (SIP.js keeps a re-INVITE's modifiers), and the resume rewrite widens: read on
// the far end's answer to an offer that could only receive (a held party restarting ICE), it turned an
// "inactive" answer into "recvonly", which the browser refuses, and the call was hung up. Each section of
// an answer is narrowed to the offer's: it sends only what the offer receives, receives only what it sends.
type Direction = 'sendrecv' | 'sendonly' | 'recvonly' | 'inactive';

const DIRECTION_LINE = /^a=(sendrecv|sendonly|recvonly|inactive)[ \t]*$/m;

function split(sdp: string): { head: string; sections: string[] } {
  const pieces = sdp.split(/(?=^m=)/m);
  const head = pieces[0].startsWith('m=') ? '' : (pieces.shift() ?? '');
  return { head, sections: pieces };
}

function directionOf(section: string, head: string): Direction {
  return (DIRECTION_LINE.exec(section)?.[1] ?? DIRECTION_LINE.exec(head)?.[1] ?? 'sendrecv') as Direction;
}

const sends = (d: Direction) => d === 'sendrecv' || d === 'sendonly';
const receives = (d: Direction) => d === 'sendrecv' || d === 'recvonly';

function directionFrom(send: boolean, receive: boolean): Direction {
  if (send) return receive ? 'sendrecv' : 'sendonly';
  return receive ? 'recvonly' : 'inactive';
}

function withDirection(section: string, direction: Direction): string {
  if (DIRECTION_LINE.test(section)) return section.replace(DIRECTION_LINE, `a=${direction}`);
  const eol = section.includes('\r\n') ? '\r\n' : '\n';
  const body = section.endsWith(eol) ? section : section + eol;
  return `${body}a=${direction}${eol}`;
}

/** The answer with each section's direction narrowed to what the offer's same section allows. */
export function answerWithinOffer(answerSdp: string, offerSdp: string | null | undefined): string {
  if (!offerSdp) return answerSdp;
  const offer = split(offerSdp);
  const answer = split(answerSdp);
  let changed = false;
  const sections = answer.sections.map((section, i) => {
    const offered = offer.sections[i];
    if (offered === undefined) return section;
    const want = directionOf(section, answer.head);
    const allowed = directionOf(offered, offer.head);
    const narrowed = directionFrom(sends(want) && receives(allowed), receives(want) && sends(allowed));
    if (narrowed === want) return section;
    changed = true;
    return withDirection(section, narrowed);
  });
  return changed ? answer.head + sections.join('') : answerSdp;
}
