import { callEndedExit, isOnCallSurface, NavState, staleInCallPop } from '../ui/frame/callSurface';
import { createDialLinkOpener } from './dialLinkOpener';
import { createInCallNavigator, IN_CALL_POP_DELAY_MS, openInCallScreenOnce } from '../ui/frame/inCallNavigator';
import { columnMaxWidth, isTabletViewport } from '../ui/frame/layout';
import { sessionRedirect } from './sessionRedirect';
import { resolveSystemPath } from './systemPath';
import { badgeText } from '../ui/frame/tabBadges';

describe('session redirect', () => {
  it.each([
    ['signed out at the root', { hasUser: false, segments: [] }, '/(auth)/login'],
    ['signed out in the tabs', { hasUser: false, segments: ['(tabs)', 'more'] }, '/(auth)/login'],
    ['signed out on sign-in', { hasUser: false, segments: ['(auth)', 'login'] }, null],
    ['signed out while the service is unreachable', { hasUser: false, sessionOffline: true, segments: [] }, null],
    ['still loading', { hasUser: false, isLoading: true, segments: [] }, null],
    ['signed in on sign-in', { hasUser: true, segments: ['(auth)', 'login'] }, '/(tabs)'],
    ['signed in at the root', { hasUser: true, segments: [] }, '/(tabs)'],
    ['signed in on a conversation', { hasUser: true, segments: ['sms', '[conversationId]'] }, null],
    ['signed in on call details', { hasUser: true, segments: ['calls', '[id]'] }, null],
    ['signed in in the tabs', { hasUser: true, segments: ['(tabs)', 'calls'] }, null],
  ])('%s', (_name, input, want) => {
    const d = sessionRedirect({ isLoading: false, sessionOffline: false, ...input });
    expect(d?.replace ?? null).toBe(want);
  });

  it('names the segment it left in the breadcrumb', () => {
    expect(sessionRedirect({ hasUser: false, isLoading: false, sessionOffline: false, segments: [] })?.breadcrumb).toBe(
      'redirect → login (seg0=root)',
    );
  });
});

const stack = (key: string, ...names: string[]): NavState => ({ key, routes: names.map((name, i) => ({ key: `${name}-${i}`, name })) });

describe('call-surface tests', () => {
  it.each([
    [stack('root', '(tabs)', 'in-call'), { targetKey: 'root', count: 1 }],
    [stack('root', '(tabs)', 'in-call', 'transfer'), { targetKey: 'root', count: 2 }],
    [stack('root', 'in-call'), null],
    [stack('root', '(tabs)', 'sms/[conversationId]'), null],
    [
      { key: 'root', routes: [{ name: '(tabs)', state: stack('inner', 'calls', 'in-call') }] },
      { targetKey: 'inner', count: 1 },
    ],
  ])('staleInCallPop %#', (state, want) => {
    expect(staleInCallPop(state)).toEqual(want);
  });

  it.each([
    [stack('root', '(tabs)', 'in-call', 'transfer'), { kind: 'pop', targetKey: 'root', count: 2 }],
    [stack('root', 'in-call'), { kind: 'tabs' }],
    [stack('root', 'in-call', '(tabs)'), null],
    [stack('root', '(tabs)'), null],
  ])('callEndedExit %#', (state, want) => {
    expect(callEndedExit(state)).toEqual(want);
  });

  it('is on the call surface on a family segment or with in-call anywhere', () => {
    expect(isOnCallSurface('transfer', undefined)).toBe(true);
    expect(isOnCallSurface('(tabs)', { routes: [{ name: 'x', state: stack('k', 'in-call') }] })).toBe(true);
    expect(isOnCallSurface('(tabs)', stack('k', '(tabs)'))).toBe(false);
  });
});

describe('in-call navigator', () => {
  beforeEach(() => jest.useFakeTimers());
  afterEach(() => jest.useRealTimers());

  function setup() {
    const s = {
      segment: '(tabs)' as string | undefined,
      rootState: stack('root', '(tabs)') as NavState,
      callState: 'idle',
      hasPendingCall: false,
      nativeCallActive: false,
    };
    const deps = { read: () => s, navigate: jest.fn(), pop: jest.fn(), replaceTabs: jest.fn(), breadcrumb: jest.fn() };
    const nav = createInCallNavigator(deps);
    // the opening on its way is the app's one flag: each case starts from an idle line, which clears it
    nav.evaluate('state-change');
    deps.breadcrumb.mockClear();
    return { s, deps, nav };
  }

  it('navigates once per ringing episode; activation navigates again', () => {
    const { s, deps, nav } = setup();
    s.segment = 'messages';
    s.callState = 'ringing';
    nav.evaluate('state-change');
    nav.evaluate('state-change');
    expect(deps.navigate).toHaveBeenCalledTimes(1);
    expect(deps.breadcrumb).toHaveBeenCalledWith('state-change: navigate already requested — suppressed (loop guard)');
    nav.evaluate('appstate-active');
    expect(deps.navigate).toHaveBeenCalledTimes(2);
  });

  it('a call placed opens its screen once, though its first ringing opens it too', () => {
    const { s, deps, nav } = setup();
    const push = jest.fn();
    openInCallScreenOnce(push);
    s.callState = 'ringing';
    nav.evaluate('state-change');
    openInCallScreenOnce(push);
    expect(push).toHaveBeenCalledTimes(1);
    expect(deps.navigate).not.toHaveBeenCalled();
    // the ringing opened it first and it is shown: the call placed opens no second one
    s.segment = 'in-call';
    nav.evaluate('state-change');
    openInCallScreenOnce(push);
    expect(push).toHaveBeenCalledTimes(1);
    s.callState = 'idle';
    s.segment = '(tabs)';
    nav.evaluate('state-change');
    openInCallScreenOnce(push);
    expect(push).toHaveBeenCalledTimes(2);
  });

  it('a pending (waiting) call counts as ringing; reaching the call surface re-arms', () => {
    const { s, deps, nav } = setup();
    s.hasPendingCall = true;
    s.callState = 'established';
    nav.evaluate('state-change');
    s.segment = 'in-call';
    nav.evaluate('state-change');
    s.segment = '(tabs)';
    nav.evaluate('state-change');
    expect(deps.navigate).toHaveBeenCalledTimes(2);
  });

  it('pops stale call screens 800 ms after the call ends', () => {
    const { s, deps, nav } = setup();
    s.callState = 'established';
    nav.callStateChanged();
    s.callState = 'idle';
    s.rootState = stack('root', '(tabs)', 'in-call');
    nav.callStateChanged();
    jest.advanceTimersByTime(IN_CALL_POP_DELAY_MS - 1);
    expect(deps.pop).not.toHaveBeenCalled();
    jest.advanceTimersByTime(1);
    expect(deps.pop).toHaveBeenCalledWith('root', 1);
  });

  it('pops nothing when a new call starts within the 800 ms', () => {
    const { s, deps, nav } = setup();
    s.callState = 'established';
    nav.callStateChanged();
    s.callState = 'idle';
    s.rootState = stack('root', '(tabs)', 'in-call');
    nav.callStateChanged();
    jest.advanceTimersByTime(400);
    s.callState = 'ringing';
    nav.callStateChanged();
    jest.advanceTimersByTime(1000);
    expect(deps.pop).not.toHaveBeenCalled();
  });

  it('falls back to the tabs when the pop throws; never pops without a call first', () => {
    const { s, deps, nav } = setup();
    s.rootState = stack('root', '(tabs)', 'in-call');
    nav.callStateChanged();
    jest.advanceTimersByTime(2000);
    expect(deps.pop).not.toHaveBeenCalled();
    deps.pop.mockImplementation(() => {
      throw new Error('no such key');
    });
    s.callState = 'terminating';
    nav.callStateChanged();
    s.callState = 'idle';
    nav.callStateChanged();
    jest.advanceTimersByTime(IN_CALL_POP_DELAY_MS);
    expect(deps.replaceTabs).toHaveBeenCalledTimes(1);
  });
});

describe('dial-link opener', () => {
  it('opens the same link twice with counters 1 and 2', () => {
    const open = jest.fn();
    const o = createDialLinkOpener(open);
    o.setSignedIn(true);
    o.onLink('tel:555');
    o.onLink('tel:555');
    expect(open.mock.calls).toEqual([
      ['tel:555', 1],
      ['tel:555', 2],
    ]);
  });

  it('holds only the latest link while signed out and opens it at sign-in', () => {
    const open = jest.fn();
    const o = createDialLinkOpener(open);
    o.setSignedIn(false);
    o.onLink('tel:111');
    o.onLink('tel:222');
    expect(open).not.toHaveBeenCalled();
    o.setSignedIn(true);
    o.setSignedIn(true);
    expect(open.mock.calls).toEqual([['tel:222', 1]]);
  });
});

describe('resolveSystemPath', () => {
  it.each([
    ['TEL:+1 555', 7, '/calls/dialpad?to=TEL%3A%2B1%20555&n=7'],
    [' sips:bob@acme ', 1, '/calls/dialpad?to=sips%3Abob%40acme&n=1'],
    ['korvanet-orvik://(tabs)/calls/dialpad?x=1', 1, '/calls/dialpad?x=1'],
    ['korvanet-orvik://incoming-call#frag', 1, '/incoming-call'],
    ['korvanet-orvik://settings', 1, '/'],
    ['https://evil.test/calls/dialpad', 1, '/'],
    ['/Calls/Dialpad?to=1', 1, '/calls/dialpad?to=1'],
    ['', 1, '/'],
  ])('%p → %p', (url, n, want) => {
    expect(resolveSystemPath(url, n)).toBe(want);
  });
});

it.each([
  [0, null],
  [5, '5'],
  [99, '99'],
  [100, '99+'],
])('badge text of %p is %p', (n, want) => {
  expect(badgeText(n)).toBe(want);
});

it.each([
  [1199, 480],
  [1200, 560],
])('columnMaxWidth(%p) = %p', (w, want) => {
  expect(columnMaxWidth(w)).toBe(want);
});

it('isTabletViewport uses the smaller side', () => {
  expect(isTabletViewport(600, 900)).toBe(true);
  expect(isTabletViewport(599, 1200)).toBe(false);
});
