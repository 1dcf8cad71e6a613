import { act, renderHook } from '@testing-library/react-native';
import type { Session } from 'sip.js';

import { DialCancelledError, isDialCancelledError } from './line/lineReadiness';
import type { BoundWaitForSipReady } from './line/useSipRegistration';
import type { EngineDeps, EngineSlots } from './calls/callEngineShared';
import { publishedState } from './testing/publishedState';
import { useCallSession } from './useCallSession';

jest.mock('./diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('./frame', () => jest.requireActual('./testing/frameStandIn').callFrameStandIn());

// A line that is not up yet: a dial waits for it until the wait is given up.
function lineDown() {
  const wait = ((_timeout?: number, isAborted?: () => boolean) =>
    new Promise<boolean>((resolve) => {
      const poll = setInterval(() => {
        if (!isAborted?.()) return;
        clearInterval(poll);
        resolve(false);
      }, 50);
    })) as BoundWaitForSipReady;
  wait.canBecomeReady = () => true;
  const awaiting: boolean[] = [];
  const { stateRef, dispatch } = publishedState((s, previous) => {
    if (s.awaitingLine !== previous.awaitingLine) awaiting.push(s.awaitingLine);
  });
  const slots = {
    uaRef: { current: null },
    sessionRef: { current: null as Session | null },
    heldSessionRef: { current: null as Session | null },
    consultSessionRef: { current: null as Session | null },
    localStreamRef: { current: null },
    realmRef: { current: 'korvanet.localhost' },
    sipIdentityRef: { current: { desired: 'k', active: null } },
    waitForSipReadyRef: { current: wait },
    prefsRef: { current: {} },
    stateRef,
  } as unknown as EngineSlots;
  const none = () => undefined;
  const deps: EngineDeps = {
    infoAlert: none,
    notify: none,
    closeNotification: none,
    focusMainWindow: async () => undefined,
    isDesktopShell: () => true,
    getInboundEndRejectOptions: () => ({ statusCode: 603, reasonPhrase: 'Decline' }),
  };
  return { slots, dispatch, deps, awaiting };
}

describe('the call engine hook', () => {
  beforeEach(() => jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] }));
  afterEach(() => jest.useRealTimers());

  it('keeps one engine for the life of the provider: the same operations on every render, a dial while one waits refused', async () => {
    const { slots, dispatch, deps } = lineDown();
    const { result, rerender, unmount } = renderHook(() =>
      useCallSession(
        { ...slots },
        (e) => dispatch(e),
        () => undefined,
        { ...deps },
      ),
    );
    const first = result.current;
    const dialling = first.makeCall('1002');
    dialling.catch(() => undefined);
    rerender({});
    expect(result.current).toBe(first);
    await expect(result.current.makeCall('1003')).rejects.toThrow('A call is already active');
    unmount();
    await act(() => jest.advanceTimersByTimeAsync(100));
    await expect(dialling).rejects.toBeInstanceOf(DialCancelledError);
  });

  it('ends with the provider: a dial waiting for the line is given up and the wait shown no longer', async () => {
    const { slots, dispatch, deps, awaiting } = lineDown();
    const { result, unmount } = renderHook(() => useCallSession(slots, dispatch, () => undefined, deps));
    let outcome = 'pending';
    result.current.makeCall('1002').then(
      () => (outcome = 'placed'),
      (e) => (outcome = isDialCancelledError(e) ? 'cancelled' : String(e)),
    );
    await act(() => jest.advanceTimersByTimeAsync(1000));
    expect(outcome).toBe('pending');
    expect(awaiting).toEqual([true]);
    unmount();
    await act(() => jest.advanceTimersByTimeAsync(100));
    expect(outcome).toBe('cancelled');
    expect(awaiting).toEqual([true, false]);
  });
});
