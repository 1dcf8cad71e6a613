import { answerWithinOffer } from './sdpDirection';

// One audio section per direction given; a direction of null leaves the section without one.
const sdp = (...directions: Array<string | null>) =>
  [
    'v=0',
    'o=- 1 2 IN IP4 127.0.0.1',
    's=-',
    ...directions.flatMap((d, i) => [
      `m=audio ${9 + i} UDP/TLS/RTP/SAVPF 111`,
      'a=rtpmap:111 opus/48000/2',
      ...(d ? [`a=${d}`] : []),
      'a=ssrc:1 cname:x',
    ]),
    '',
  ].join('\r\n');

describe('answerWithinOffer', () => {
  it.each<[string, string, string, string]>([
    // the held party restarting ICE offers recvonly; the holder's inactive answer read through the kept resume rewrite
    ['a receive-only offer: a recvonly answer is narrowed to inactive', 'recvonly', 'recvonly', 'inactive'],
    ['a receive-only offer: a sendrecv answer sends only', 'recvonly', 'sendrecv', 'sendonly'],
    ['a send-only offer (the far end holds us): a sendrecv answer receives only', 'sendonly', 'sendrecv', 'recvonly'],
    ['a send-only offer: a sendonly answer becomes inactive', 'sendonly', 'sendonly', 'inactive'],
    ['an inactive offer: every answer is inactive', 'inactive', 'sendrecv', 'inactive'],
    ['a sendrecv offer allows any answer', 'sendrecv', 'sendonly', 'sendonly'],
    ['an answer within its offer stays as it is', 'recvonly', 'sendonly', 'sendonly'],
    ['an inactive answer stays inactive', 'sendrecv', 'inactive', 'inactive'],
  ])('%s', (_name, offered, answered, want) => {
    expect(answerWithinOffer(sdp(answered), sdp(offered))).toBe(sdp(want));
  });

  it("reads each section against the offer's same section and leaves the rest of the answer as it stands", () => {
    expect(answerWithinOffer(sdp('sendrecv', 'recvonly'), sdp('sendrecv', 'recvonly'))).toBe(sdp('sendrecv', 'inactive'));
    expect(answerWithinOffer(sdp('sendrecv', 'sendrecv'), sdp('recvonly'))).toBe(sdp('sendonly', 'sendrecv'));
  });

  it('takes a section without a direction as the session level says, or as sendrecv', () => {
    const sessionLevel = (d: string) => sdp(null).replace('s=-\r\n', `s=-\r\na=${d}\r\n`);
    // the offer says recvonly at session level only; the answer's section has no direction of its own
    expect(answerWithinOffer(sdp(null), sessionLevel('recvonly'))).toBe(`${sdp(null)}a=sendonly\r\n`);
    expect(answerWithinOffer(sdp(null), sdp(null))).toBe(sdp(null));
    expect(answerWithinOffer(sessionLevel('inactive'), sdp('sendonly'))).toBe(sessionLevel('inactive'));
  });

  it('leaves the answer alone when there is no offer to read it against', () => {
    expect(answerWithinOffer(sdp('recvonly'), null)).toBe(sdp('recvonly'));
    expect(answerWithinOffer(sdp('recvonly'), '')).toBe(sdp('recvonly'));
  });
});
