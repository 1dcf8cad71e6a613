import { answerAsDtlsServer, answerWithDtlsRole, leavesRoleToAnswerer } from './dtlsRole';

const sdp = (...setups: string[]) =>
  ['v=0', ...setups.flatMap((s, i) => [`m=audio ${9 + i} UDP/TLS/RTP/SAVPF 111`, `a=setup:${s}`]), ''].join('\r\n');

describe('answerAsDtlsServer', () => {
  it.each<[string, string, string, string]>([
    ['an actpass offer: the answer takes the server end', sdp('actpass'), sdp('active'), sdp('passive')],
    ['every section actpass: each answer section does', sdp('actpass', 'actpass'), sdp('active', 'active'), sdp('passive', 'passive')],
    ['the offerer wants to be the server: the answer stays the client', sdp('passive'), sdp('active'), sdp('active')],
    ['the offerer wants to be the client: the answer is already the server', sdp('active'), sdp('passive'), sdp('passive')],
    ['one section with a fixed role: nothing is changed', sdp('actpass', 'passive'), sdp('active', 'active'), sdp('active', 'active')],
    ['an offer without a=setup (no DTLS): nothing is changed', 'v=0\r\nm=audio 9 RTP/AVP 0\r\n', sdp('active'), sdp('active')],
  ])('%s', (_n, offer, answer, want) => expect(answerAsDtlsServer(offer, answer)).toBe(want));

  it('reads the offer role case-blind and leaves the rest of the answer as it stands', () => {
    expect(leavesRoleToAnswerer('a=setup:ACTPASS\r\n')).toBe(true);
    const answer = 'v=0\r\na=ice-ufrag:x\r\na=setup:active\r\na=fingerprint:sha-256 AA\r\n';
    expect(answerAsDtlsServer(sdp('actpass'), answer)).toBe('v=0\r\na=ice-ufrag:x\r\na=setup:passive\r\na=fingerprint:sha-256 AA\r\n');
  });
});

describe('answerWithDtlsRole', () => {
  // The call as the connection holds it: our description and the far end's, each with its a=setup.
  const call = (local: string | null, remote: string | null) => ({
    localSdp: local === null ? null : sdp(local),
    remoteSdp: remote === null ? null : sdp(remote),
  });
  it.each<[string, string, ReturnType<typeof call>, string]>([
    [
      'a restart answered actpass by a far end that is the client keeps it the client',
      sdp('actpass'),
      call('passive', 'actpass'),
      sdp('active'),
    ],
    ['… and one that is the server keeps it the server', sdp('actpass'), call('active', 'actpass'), sdp('passive')],
    [
      'the far end that answered our first offer as the server stays the server',
      sdp('actpass'),
      call('actpass', 'passive'),
      sdp('passive'),
    ],
    [
      'the far end that answered our first offer as the client stays the client',
      sdp('actpass', 'actpass'),
      call('actpass', 'active'),
      sdp('active', 'active'),
    ],
    ['a first answer left open makes the far end the client, as our own first answers do', sdp('actpass'), call(null, null), sdp('active')],
    ['an answer that names its role is left as it stands', sdp('passive'), call('passive', 'actpass'), sdp('passive')],
    [
      'an answer without DTLS is left as it stands',
      'v=0\r\nm=audio 9 RTP/AVP 0\r\n',
      call('passive', 'actpass'),
      'v=0\r\nm=audio 9 RTP/AVP 0\r\n',
    ],
  ])('%s', (_n, answer, c, want) => expect(answerWithDtlsRole(answer, c)).toBe(want));
});
