import {
  claimIncomingCallLink,
  isRecentlyRungIncomingCall,
  isValidCallId,
  originOf,
  parseLinkNonce,
  resetIncomingCallLinkDedupe,
  verifyIncomingCallLink,
} from './incomingCallLinks';
import * as bridges from './nativeCallBridges';

beforeEach(() => resetIncomingCallLinkDedupe());

it.each([
  ['a'.repeat(128), true],
  ['a'.repeat(129), false],
  ['abc-DEF-123', true],
  ['kv1-1736089200.42', true],
  ['1736089200.42', true],
  ['Kv1-1736089200.42', false],
  ['', false],
  ['a b', false],
  [42, false],
])('isValidCallId(%p) → %p', (id, ok) => expect(isValidCallId(id)).toBe(ok));

it.each([
  ['HTTPS://Portal.Example.COM/x?y', 'https://portal.example.com'],
  ['http://a.test:8080#x', 'http://a.test:8080'],
  ['https://', null],
  ['ftp://a.test/', null],
  ['javascript:alert(1)', null],
  [7, null],
])('originOf(%p) → %p', (url, origin) => expect(originOf(url)).toBe(origin));

const nonce = '0123456789abcdef0123456789abcdef';
it.each([
  [`korvanet-orvik://incoming-call?action=answer&nonce=${nonce}&callId=x`, nonce],
  [`korvanet-orvik://incoming-call?nonce=${nonce.toUpperCase()}`, null],
  [`korvanet-orvik://incoming-call?nonce=${nonce.slice(1)}`, null],
  [`korvanet-orvik://incoming-call#nonce=${nonce}`, null],
  ['korvanet-orvik://incoming-call', null],
])('parseLinkNonce(%p) → %p', (url, out) => expect(parseLinkNonce(url)).toBe(out));

it('claims an action on a call once in 15 s; a link without a call id by its address', () => {
  expect(claimIncomingCallLink('answer', 'c1', 'u', 0)).toBe(true);
  expect(claimIncomingCallLink('answer', 'c1', 'other', 14_999)).toBe(false);
  expect(claimIncomingCallLink('decline', 'c1', 'u', 14_999)).toBe(true);
  expect(claimIncomingCallLink('answer', 'c1', 'u', 15_000)).toBe(true);
  expect(claimIncomingCallLink('answer', null, 'u1', 0)).toBe(true);
  expect(claimIncomingCallLink('decline', null, 'u1', 1)).toBe(false);
});

describe('verifying an incoming-call link', () => {
  const ringing = () => true;
  const accept = jest.fn(async () => true);
  const refuse = async () => false;
  const broken = async (): Promise<boolean> => {
    throw new Error('no module');
  };

  it.each([
    [
      'no call id',
      { action: 'answer', callId: null, nonce },
      { consumeNonce: accept, isRinging: ringing },
      { ok: false, reason: 'no-callId' },
    ],
    [
      'a vouched nonce',
      { action: 'answer', callId: 'c1', nonce },
      { consumeNonce: accept, isRinging: () => false },
      { ok: true, by: 'nonce' },
    ],
    [
      'a refused nonce',
      { action: 'answer', callId: 'c1', nonce },
      { consumeNonce: refuse, isRinging: ringing },
      { ok: false, reason: 'nonce' },
    ],
    [
      'a failing nonce check',
      { action: 'answer', callId: 'c1', nonce },
      { consumeNonce: broken, isRinging: ringing },
      { ok: false, reason: 'nonce' },
    ],
    [
      'an answer without a nonce',
      { action: 'answer', callId: 'c1', nonce: null },
      { consumeNonce: accept, isRinging: ringing },
      { ok: false, reason: 'nonce-missing' },
    ],
    // no native side to vouch for a nonce: ringing alone never answers a call from a link
    [
      'an answer with nothing to vouch for it',
      { action: 'answer', callId: 'c1', nonce },
      { isRinging: ringing },
      { ok: false, reason: 'nonce' },
    ],
    ['a decline of a ringing call', { action: 'decline', callId: 'c1', nonce: null }, { isRinging: ringing }, { ok: true, by: 'ringing' }],
    [
      'a decline of a call that does not ring',
      { action: 'decline', callId: 'c1', nonce: null },
      { isRinging: () => false },
      { ok: false, reason: 'not-ringing' },
    ],
    [
      'a failing ring check',
      { action: 'open', callId: 'c1', nonce: null },
      {
        isRinging: () => {
          throw new Error('x');
        },
      },
      { ok: false, reason: 'not-ringing' },
    ],
  ])('%s', async (_what, link, deps, verdict) => {
    expect(await verifyIncomingCallLink(link, deps, 0)).toEqual(verdict);
  });

  it('asks about each nonce and call once a minute', async () => {
    accept.mockClear();
    const link = { action: 'answer', callId: 'c2', nonce };
    await verifyIncomingCallLink(link, { consumeNonce: accept, isRinging: ringing }, 0);
    await verifyIncomingCallLink(link, { consumeNonce: accept, isRinging: ringing }, 59_999);
    expect(accept).toHaveBeenCalledTimes(1);
    await verifyIncomingCallLink(link, { consumeNonce: accept, isRinging: ringing }, 60_000);
    expect(accept).toHaveBeenCalledTimes(2);
  });
});

it('the incoming-call UI notes the ringing call for its answer window, in any case, until cancelled', () => {
  const now = Date.now();
  bridges.showIncomingCallUi('CallA', undefined, undefined, 30);
  expect([isRecentlyRungIncomingCall('calla', now + 46_000), isRecentlyRungIncomingCall('CALLA', now + 46_000 + 1000)]).toEqual([
    true,
    false,
  ]);
  bridges.cancelIncomingCallUi('callA');
  expect(isRecentlyRungIncomingCall('CallA', now)).toBe(false);
});

it('every native bridge answers its absent value at once on the desktop', async () => {
  expect(
    await Promise.all([
      bridges.hasNativeIncomingCallUi(),
      bridges.isNativeIncomingRinging(),
      bridges.openFullScreenIntentSettingsNative(),
      bridges.requestUnlockNative(),
      bridges.probeFullScreenIntent(),
      bridges.isDeviceLockedNative(),
      bridges.moveTaskToBackNative(),
      bridges.hasNativeInCallService(),
      bridges.releaseAndroidAudioMode(),
      bridges.applyTelecomRoute(bridges.TELECOM_ROUTE_NAME.SPEAKER_PHONE),
      bridges.getTelecomCallUuid(),
    ]),
  ).toEqual([false, false, 'no-method', 'no-method', null, null, false, false, false, false, null]);
  expect(typeof bridges.registerNativeDeclineHandler(() => undefined)).toBe('function');
  expect(bridges.NATIVE_DECLINE_EVENT).toBe('OrvikIncomingCallDecline');
});
