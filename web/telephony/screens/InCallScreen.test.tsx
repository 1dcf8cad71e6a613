import AsyncStorage from '@react-native-async-storage/async-storage';
import React, { act } from 'react';

import { confirmAlert, infoAlert } from '../../ui/alerts';
import type { CallState } from '../types';
import { InCallScreen, isMicrophoneAnswerFailure, leaveCallSurface } from './InCallScreen';
import { click, key, renderDom } from '../testing/screenSupport';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockRouter = {
  push: jest.fn(),
  replace: jest.fn(),
  back: jest.fn(),
  canGoBack: jest.fn(() => false),
  canDismiss: jest.fn(() => false),
  dismissAll: jest.fn(),
};
const mockNav = { isReady: () => true, getRootState: jest.fn(), dispatch: jest.fn() };
jest.mock('expo-router', () => {
  const { useEffect } = jest.requireActual('react');
  return {
    get router() {
      return mockRouter;
    },
    useNavigationContainerRef: () => mockNav,
    useFocusEffect: (cb: () => void | (() => void)) => useEffect(cb, [cb]),
  };
});
const mockSip = {
  callState: 'idle' as CallState,
  remoteParty: null as string | null,
  remoteNumber: null as string | null,
  callContext: null,
  isMuted: false,
  isSpeaker: false,
  isOnHold: false,
  isHoldChanging: false,
  direction: null as 'inbound' | 'outbound' | null,
  pendingCall: null as { from: string } | null,
  hasHeldCall: false,
  heldRemoteParty: '',
  hangup: jest.fn(),
  answer: jest.fn(async () => undefined),
  sendDtmf: jest.fn(),
  toggleMute: jest.fn(),
  toggleHold: jest.fn(async () => undefined),
  declinePending: jest.fn(),
  acceptPendingEndActive: jest.fn(async () => undefined),
  acceptPendingHoldActive: jest.fn(async () => undefined),
  swapCalls: jest.fn(async () => undefined),
  getCallSessionIds: () => ({ active: 'call-1', held: null, pending: null }),
  callStartedAt: null as number | null,
};
jest.mock('../SipProvider', () => ({ useSip: () => mockSip }));
jest.mock('../media/callAudio', () => ({ useInboundRingBlocked: () => false, INBOUND_RING_BLOCKED_COPY: 'blocked' }));
jest.mock('../calls/wake/preInvite', () => ({ usePreInviteEnded: () => undefined }));
jest.mock('../diagnostics/telemetry', () => ({ report: jest.fn() }));
jest.mock('./parts/soundClips', () => ({ loadClips: async () => new Map(), dtmfClipName: () => null }));
jest.mock('../../session/SocketProvider', () => ({ useSocket: () => ({ socket: null }), recordSocketEvent: jest.fn() }));
jest.mock('../../session/request', () => ({
  request: jest.fn(async () => ({ data: [{ id: '1', extension: '1002', displayName: 'Bob Stone' }] })),
}));
jest.mock('../../session/AuthProvider', () => ({ useAuth: () => ({ user: { organizationId: 'org_acme' }, isAuthenticated: true }) }));
jest.mock('../../ui/alerts', () => ({
  ...jest.requireActual('../../ui/alerts'),
  infoAlert: jest.fn(),
  confirmAlert: jest.fn(),
  optionsAlert: jest.fn(),
}));

function setCall(patch: Partial<typeof mockSip>) {
  Object.assign(mockSip, patch);
}

beforeEach(async () => {
  jest.clearAllMocks();
  setCall({
    callState: 'idle',
    remoteParty: null,
    remoteNumber: null,
    direction: null,
    pendingCall: null,
    isOnHold: false,
    isMuted: false,
    callStartedAt: null,
  });
  await AsyncStorage.clear();
});

describe('in-call screen', () => {
  it('shows the directory name over the SIP name, the number, and the timer once established', async () => {
    jest.useFakeTimers({ now: new Date('2026-03-01T10:00:00Z') });
    try {
      setCall({ callState: 'ringing', direction: 'outbound', remoteParty: 'bob (1002)', remoteNumber: '1002' });
      const r = await renderDom(<InCallScreen />);
      expect(r.byTestId('in-call-name')?.textContent).toBe('Bob Stone');
      expect(r.byTestId('in-call-number')?.textContent).toBe('1002');
      expect(r.byTestId('in-call-state')?.textContent).toBe('Ringing\u2026');
      setCall({ callState: 'established' });
      await r.rerender(<InCallScreen />);
      expect(r.byTestId('in-call-state')?.textContent).toBe('00:00');
      await act(async () => {
        await jest.advanceTimersByTimeAsync(3100);
      });
      expect(r.byTestId('in-call-state')?.textContent).toBe('00:03');
      // the phase is spoken through a polite live region; Mute is a pressed/unpressed toggle
      const spoken = r.byTestId('in-call-announcement');
      expect(spoken?.getAttribute('aria-live')).toBe('polite');
      expect(spoken?.textContent).toBe('Call connected');
      expect(r.byTestId('tile-mute')?.getAttribute('aria-pressed')).toBe('false');
      expect(r.byTestId('tile-mute')?.hasAttribute('aria-selected')).toBe(false);
      setCall({ isOnHold: true, isMuted: true });
      await r.rerender(<InCallScreen />);
      expect(r.byTestId('in-call-state')?.textContent).toBe('On hold');
      expect(spoken?.textContent).toBe('Call on hold');
      expect(r.byTestId('tile-mute')?.getAttribute('aria-pressed')).toBe('true');
      await r.unmount();
    } finally {
      jest.useRealTimers();
    }
  });

  it('falls back to the formatted number with no separate number line, and shows its place', async () => {
    setCall({ callState: 'ringing', direction: 'inbound', remoteParty: 'anonymous', remoteNumber: '12045550134' });
    const r = await renderDom(<InCallScreen />);
    expect(r.byTestId('in-call-name')?.textContent).toBe('+1 (204) 555-0134');
    expect(r.byTestId('in-call-number')).toBeNull();
    expect(r.byTestId('in-call-location')?.textContent).toBe('Winnipeg, MB');
    expect(r.byLabel('Decline call')).not.toBeNull();
    await r.unmount();
  });

  it('sends keypad digits as DTMF; Enter ends the call only from the End button the keyboard is on', async () => {
    setCall({ callState: 'established', direction: 'outbound', remoteParty: '1002', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    await click(r.byLabel('Open keypad'));
    await click(r.byTestId('dialpad-key-5'));
    await key('#');
    expect(mockSip.sendDtmf.mock.calls).toEqual([['5'], ['#']]);
    expect(r.byTestId('dialpad-display')?.textContent).toBe('5#');
    // Enter typed with no control focused is part of typing, not a hang-up
    await key('Enter');
    expect(mockSip.hangup).not.toHaveBeenCalled();
    // a keyboard user who Tabs onto End call and presses Enter gets that button's press, as the
    // browser gives it (the key goes down untaken, then the button is clicked)
    const end = r.byLabel('End call') as HTMLElement;
    await act(async () => end.focus());
    const e = await key('Enter', end);
    expect(e.defaultPrevented).toBe(false);
    await click(end);
    expect(mockSip.hangup).toHaveBeenCalledTimes(1);
    await click(r.byLabel('Close keypad'));
    expect(r.byTestId('dialpad-display')).toBeNull();
    await r.unmount();
  });

  it('leaves once the call it has seen is over, but not while a second call waits', async () => {
    mockNav.getRootState.mockReturnValue({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'in-call' }] });
    setCall({ callState: 'established', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    setCall({ callState: 'idle', pendingCall: { from: '2125550100' } });
    await r.rerender(<InCallScreen />);
    expect(mockNav.dispatch).not.toHaveBeenCalled();
    expect(r.text()).toContain('Incoming: (212) 555-0100');
    setCall({ pendingCall: null });
    await r.rerender(<InCallScreen />);
    expect(mockNav.dispatch).toHaveBeenCalledWith({ type: 'POP', payload: { count: 1 }, target: 'root' });
    await r.unmount();
  });

  it('a ringing call cancelled by the caller leaves no call screen behind while the route goes', async () => {
    mockNav.getRootState.mockReturnValue({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'in-call' }] });
    setCall({ callState: 'ringing', direction: 'inbound', remoteParty: 'Front Desk (2025550143)', remoteNumber: '2025550143' });
    const r = await renderDom(<InCallScreen />);
    expect(r.byTestId('in-call-answer')).not.toBeNull();
    setCall({ callState: 'idle', remoteParty: null, remoteNumber: null, direction: null });
    await r.rerender(<InCallScreen />);
    expect(r.byTestId('in-call-end')).toBeNull();
    expect(r.byTestId('in-call-name')).toBeNull();
    expect(r.text()).not.toContain('Unknown');
    expect(mockNav.dispatch).toHaveBeenCalledWith({ type: 'POP', payload: { count: 1 }, target: 'root' });
    await r.unmount();
  });

  it('never leaves by itself when opened without a call', async () => {
    const r = await renderDom(<InCallScreen />);
    await r.rerender(<InCallScreen />);
    expect(mockNav.dispatch).not.toHaveBeenCalled();
    expect(mockRouter.replace).not.toHaveBeenCalled();
    await r.unmount();
  });

  it('asks for the microphone when answering is refused, and reports other failures', async () => {
    setCall({ callState: 'ringing', direction: 'inbound', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    mockSip.answer.mockRejectedValueOnce(Object.assign(new Error('x'), { name: 'NotAllowedError' }));
    await click(r.byLabel('Answer call'));
    expect(confirmAlert).toHaveBeenCalledWith(expect.objectContaining({ title: 'Microphone Required', confirmText: 'Open Settings' }));
    mockSip.answer.mockRejectedValueOnce(new Error(''));
    await click(r.byLabel('Answer call'));
    expect(infoAlert).toHaveBeenCalledWith('Could not answer', 'Audio setup failed. Try again.');
    await r.unmount();
  });
});

describe('leaving the call routes', () => {
  const nav = (state: unknown) => ({ isReady: () => true, getRootState: () => state, dispatch: jest.fn() });
  beforeEach(() => jest.clearAllMocks());

  it('pops the trailing call routes off the level that holds them', () => {
    const n = nav({
      key: 'root',
      routes: [{ name: '(tabs)' }, { name: 'sms/[conversationId]' }, { name: 'in-call' }, { name: 'transfer' }],
    });
    leaveCallSurface(n);
    expect(n.dispatch).toHaveBeenCalledWith({ type: 'POP', payload: { count: 2 }, target: 'root' });
  });

  it.each([
    ['the call routes are the whole stack', { key: 'root', routes: [{ name: 'in-call' }] }, false, '/(tabs)'],
    ['no call route on top, nothing to go back to', { key: 'root', routes: [{ name: '(tabs)' }] }, false, '/(tabs)'],
  ])('goes to the tabs when %s', (_why, state, canGoBack, to) => {
    mockRouter.canGoBack.mockReturnValue(canGoBack);
    leaveCallSurface(nav(state));
    expect(mockRouter.replace).toHaveBeenCalledWith(to);
  });

  it('goes back when no call route is on top but there is history', () => {
    mockRouter.canGoBack.mockReturnValue(true);
    leaveCallSurface(nav({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'more' }] }));
    expect(mockRouter.back).toHaveBeenCalled();
  });

  it('falls back to the tabs when popping throws', () => {
    const n = nav({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'in-call' }] });
    n.dispatch.mockImplementation(() => {
      throw new Error('no navigator');
    });
    leaveCallSurface(n);
    expect(mockRouter.replace).toHaveBeenCalledWith('/(tabs)');
  });
});

it.each([
  [{ name: 'NotAllowedError', message: '' }, true],
  [{ name: 'SecurityError', message: '' }, true],
  [{ name: 'Error', message: 'Permission DENIED by user' }, true],
  [{ name: 'Error', message: 'ICE failed' }, false],
  [null, false],
])('isMicrophoneAnswerFailure(%p) → %p', (e, out) => expect(isMicrophoneAnswerFailure(e)).toBe(out));

describe('in-call controls', () => {
  const { request } = jest.requireMock('../../session/request') as { request: jest.Mock };

  it('two quick presses on Record send one request; Transfer opens one screen', async () => {
    let answerRecording: (v: unknown) => void = () => undefined;
    request.mockImplementation(async (path: string) => {
      if (path === '/v2/portal/vorn/my/extension') return { data: { canRecordOnDemand: true } };
      if (path === '/v2/portal/vorn/my/calls/recording') return new Promise((r) => (answerRecording = r));
      return { data: [] };
    });
    setCall({ callState: 'established', direction: 'outbound', remoteParty: '1002', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    await act(async () => undefined);
    await click(r.byLabel('Record this call'));
    await click(r.byLabel('Record this call'));
    expect(request.mock.calls.filter(([p]) => p === '/v2/portal/vorn/my/calls/recording')).toHaveLength(1);
    expect(r.byTestId('tile-record')?.getAttribute('aria-busy')).toBe('true');
    await act(async () => answerRecording({ data: { recording: true } }));
    expect(r.byTestId('tile-record')?.textContent).toBe('Recording');
    await click(r.byLabel('Transfer call'));
    await click(r.byLabel('Transfer call'));
    expect(mockRouter.push.mock.calls).toEqual([['/transfer']]);
    await r.unmount();
  });

  it("shows the hint and sends nothing without the extension's permission", async () => {
    request.mockImplementation(async (path: string) =>
      path === '/v2/portal/vorn/my/extension'
        ? { data: { canRecordOnDemand: false, userFeatures: { recordEnabled: true, recordOnDemand: true } } }
        : { data: [] },
    );
    setCall({ callState: 'established', direction: 'outbound', remoteParty: '1002', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    await act(async () => undefined);
    await click(r.byLabel('Record call \u2014 not enabled for your extension'));
    expect(r.text()).toContain("On-demand recording isn't enabled for your extension. Ask your administrator.");
    expect(request.mock.calls.filter(([p]) => p === '/v2/portal/vorn/my/calls/recording')).toHaveLength(0);
    await r.unmount();
  });

  it('wires the waiting banner and the held pill to the call operations', async () => {
    setCall({
      callState: 'established',
      remoteNumber: '1002',
      pendingCall: { from: '2125550100' },
      hasHeldCall: true,
      heldRemoteParty: '3125550100',
    });
    const r = await renderDom(<InCallScreen />);
    await click(r.byLabel('Decline incoming call'));
    await click(r.byLabel('End current call and answer incoming'));
    await click(r.byLabel('Hold current call and answer incoming'));
    await click(r.byLabel('On hold: (312) 555-0100. Tap to swap calls.'));
    expect(
      [mockSip.declinePending, mockSip.acceptPendingEndActive, mockSip.acceptPendingHoldActive, mockSip.swapCalls].map(
        (f) => f.mock.calls.length,
      ),
    ).toEqual([1, 1, 1, 1]);
    setCall({ pendingCall: null, hasHeldCall: false, heldRemoteParty: '' });
    await r.unmount();
  });
});

describe('two calls and the way back to the app', () => {
  it("shows the length of the call in front: after a swap the older call's, not the time since the swap", async () => {
    jest.useFakeTimers({ now: new Date('2026-03-01T10:05:00Z') });
    try {
      const now = Date.now();
      setCall({
        callState: 'established',
        remoteParty: 'Dana (2025550143)',
        remoteNumber: '2025550143',
        hasHeldCall: true,
        heldRemoteParty: '3125550100',
        callStartedAt: now - 30_000,
      });
      const r = await renderDom(<InCallScreen />);
      expect(r.byTestId('in-call-state')?.textContent).toBe('00:30');
      // swapped to the first call, which has been up for five minutes
      setCall({
        remoteParty: '3125550100',
        remoteNumber: '3125550100',
        heldRemoteParty: 'Dana (2025550143)',
        callStartedAt: now - 300_000,
      });
      await r.rerender(<InCallScreen />);
      expect(r.byTestId('in-call-state')?.textContent).toBe('05:00');
      await act(async () => {
        await jest.advanceTimersByTimeAsync(2000);
      });
      expect(r.byTestId('in-call-state')?.textContent).toBe('05:02');
      setCall({ hasHeldCall: false, heldRemoteParty: '' });
      await r.unmount();
    } finally {
      jest.useRealTimers();
    }
  });

  it.each([
    ['the back control', async (r: Awaited<ReturnType<typeof renderDom>>) => click(r.byLabel('Back'))],
    ['Escape', async () => void (await key('Escape'))],
    ['Alt+Left', async () => void (await key('ArrowLeft', document.body, { altKey: true }))],
  ])('%s leaves an established call for the app below it', async (_how, leave) => {
    mockNav.getRootState.mockReturnValue({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'in-call' }] });
    setCall({ callState: 'established', direction: 'outbound', remoteParty: '1002', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    await leave(r);
    expect(mockNav.dispatch).toHaveBeenCalledWith({ type: 'POP', payload: { count: 1 }, target: 'root' });
    expect(mockSip.hangup).not.toHaveBeenCalled();
    await r.unmount();
  });

  it('Escape closes an open keypad first; nothing leaves while a call rings or waits', async () => {
    mockNav.getRootState.mockReturnValue({ key: 'root', routes: [{ name: '(tabs)' }, { name: 'in-call' }] });
    setCall({ callState: 'established', direction: 'outbound', remoteParty: '1002', remoteNumber: '1002' });
    const r = await renderDom(<InCallScreen />);
    await click(r.byLabel('Open keypad'));
    await key('Escape');
    expect(r.byTestId('dialpad-display')).toBeNull();
    expect(mockNav.dispatch).not.toHaveBeenCalled();
    for (const patch of [
      { callState: 'ringing' as CallState, direction: 'inbound' as const },
      { callState: 'established' as CallState, pendingCall: { from: '2125550100' } },
    ]) {
      setCall(patch);
      await r.rerender(<InCallScreen />);
      expect(r.byLabel('Back')).toBeNull();
      await key('Escape');
      expect(mockNav.dispatch).not.toHaveBeenCalled();
    }
    setCall({ pendingCall: null });
    await r.unmount();
  });
});
