import { gatheredEnough, ufragOf, wantsRelay } from './iceGathering';

const TURN: RTCIceServer[] = [
  { urls: ['stun:turn.korvanet.localhost:3478'] },
  {
    urls: ['turn:turn.korvanet.localhost:3478?transport=udp', 'turn:turn.korvanet.localhost:3478?transport=tcp'],
    username: 'u',
    credential: 'c',
  },
];

describe('wantsRelay', () => {
  it.each<[string, RTCIceServer[] | undefined, boolean]>([
    ['TURN beside STUN', TURN, true],
    ['TURN over TLS as a single url', [{ urls: 'turns:turn.example:5349', username: 'u', credential: 'c' }], true],
    ['STUN only (the fallback when TURN credentials fail)', [{ urls: 'stun:sip.korvanet.localhost:3478' }], false],
    ['no servers', [], false],
    ['no configuration', undefined, false],
  ])('%s → %s', (_n, servers, want) => expect(wantsRelay(servers)).toBe(want));
});

it.each([
  ['a description with a user fragment', 'v=0\r\na=ice-ufrag:AbC1\r\na=ice-pwd:x\r\n', 'AbC1'],
  ['one without', 'v=0\r\ns=-\r\n', null],
  ['none at all', undefined, null],
])('ufragOf: %s', (_n, sdp, want) => expect(ufragOf(sdp)).toBe(want));

describe('gatheredEnough', () => {
  const host = { type: 'host', ufrag: 'g1' };
  const relay = { type: 'relay', ufrag: 'g1' };
  it.each<[string, { type: string | null; ufrag: string | null }[], string | null, boolean, boolean]>([
    ['host candidates only, TURN configured: wait for the relay', [host], 'g1', true, false],
    ['a relay of this generation', [host, relay], 'g1', true, true],
    ['relay alone (host candidates failed)', [relay], 'g1', true, true],
    ['a relay of the generation before an ICE restart', [relay, { type: 'host', ufrag: 'g2' }], 'g2', true, false],
    ['a relay without a user fragment', [{ type: 'relay', ufrag: null }], 'g1', true, true],
    ['nothing gathered yet', [], 'g1', true, false],
    ['no TURN: the browser decides, even with a relay', [host, relay], 'g1', false, false],
  ])('%s', (_n, candidates, ufrag, relayWanted, want) => expect(gatheredEnough(candidates, ufrag, relayWanted)).toBe(want));
});
