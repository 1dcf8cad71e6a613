import {
  callKitOwnsRing,
  emitPushWake,
  iosAnswerRingSeconds,
  iosRingDeadlineMs,
  iosRingStartedAt,
  lastPushWakeCallId,
  latchMatchesInvite,
  normalizeRingSeconds,
  notePushWakeRegistered,
  notePushWakeRegisterSent,
  onPushWake,
  preInviteAnswerTtlMs,
  preInviteAnswerWindowMs,
  pushWakeCaller,
  pushWakeNoInviteMs,
  recordPushWake,
  resetPushWakesForTests,
  resolvePreInviteLatchKey,
  ringWatchdogMs,
  toMatchKey,
} from './preInvite';

beforeEach(() => {
  resetPushWakesForTests();
  jest.spyOn(console, 'log').mockImplementation(() => undefined);
});
afterEach(() => jest.restoreAllMocks());

describe('latch matching', () => {
  it.each([
    [{ callId: null, callerKey: '2025550143' }, '+1 (202) 555-0143', null, true],
    [{ callId: null, callerKey: '5550143' }, '2025550143', null, true],
    [{ callId: null, callerKey: '550143' }, '2025550143', null, false],
    [{ callId: 'a', callerKey: null }, '2025550143', 'b', false],
    [{ callId: null, callerKey: '' }, '2025550143', null, true],
    [{ callId: null, callerKey: '2025550143' }, null, null, true],
  ])('%p vs %p (push %p) → %p', (latch, caller, push, out) => {
    expect(latchMatchesInvite(latch, caller, push)).toBe(out);
  });

  it('match keys and desktop windows', () => {
    expect(toMatchKey('+1 (202) 555-0143')).toBe('2025550143');
    expect(toMatchKey('+44 20 7946 0958')).toBe('442079460958');
    expect(resolvePreInviteLatchKey()).toEqual({ callId: null, callerKey: null });
    expect(lastPushWakeCallId()).toBeNull();
    expect(preInviteAnswerTtlMs()).toBe(163000);
    expect(callKitOwnsRing('+12025550143')).toBe(false);
    expect(notePushWakeRegisterSent()).toBeNull();
  });
});

describe('ring seconds and windows', () => {
  it.each([
    ['30', 30],
    [' 29.9 ', 29],
    [1, 1],
    [300, 300],
    [0, undefined],
    [301, undefined],
    ['1e2', undefined],
    ['-5', undefined],
    [Number.NaN, undefined],
    [null, undefined],
  ])('normalizeRingSeconds(%p) → %p', (value, out) => expect(normalizeRingSeconds(value)).toBe(out));

  it.each([
    [preInviteAnswerWindowMs, [undefined, 1, 30, 301, 'x'], [163000, 35000, 46000, 163000, 163000]],
    [pushWakeNoInviteMs, [undefined, 10, 40, 100], [35000, 35000, 45000, 55000]],
    [ringWatchdogMs, [undefined, 10, 60, 200], [125000, 45000, 65000, 152000]],
    [iosRingDeadlineMs, [undefined, 5, 30, 60], [55000, 25000, 35000, 55000]],
  ] as const)('%p', (fn, inputs, outs) => {
    expect(inputs.map((r) => (fn as (r?: unknown) => number)(r))).toEqual(outs);
  });

  it.each([
    [{}, 47],
    [{ ringBudgetSeconds: '33' }, 33],
    [{ ringSeconds: 40 }, 40],
    [{ ringSeconds: 50 }, undefined],
    [{ ringBudgetSeconds: 'x', ringSeconds: 20 }, 20],
    [{ ringBudgetSeconds: 'x' }, undefined],
  ])('iosAnswerRingSeconds(%p) → %p', (data, out) => expect(iosAnswerRingSeconds(data)).toBe(out));

  const now = 1_700_000_010_000;
  it.each([
    [now - 5000, now - 5000],
    [String(now - 5000), now - 5000],
    [now - 10_001, now],
    [now + 1, now],
    ['123', now],
    [undefined, now],
  ])('iosRingStartedAt(now, %p) → %p', (stamp, out) => expect(iosRingStartedAt(now, stamp)).toBe(out));
});

describe('push-wake record', () => {
  const wake = { callId: 'kv1-1736089200.42', caller: '+1 (202) 555-0143', at: 1000, ringSeconds: 30, source: 'pushkit' };

  it('keys the latch, sets the answer window, stamps registration once and expires', () => {
    recordPushWake(wake);
    expect(resolvePreInviteLatchKey(1000)).toEqual({ callId: wake.callId, callerKey: '2025550143' });
    expect(callKitOwnsRing('2025550143', 2000)).toBe(true);
    expect(callKitOwnsRing('3035550100', 2000)).toBe(false);
    expect([preInviteAnswerTtlMs(11_000), preInviteAnswerTtlMs(40_000)]).toEqual([36_000, 35_000]);
    expect(notePushWakeRegisterSent(1500)).toEqual({ callId: wake.callId, source: 'pushkit', pushToRegisterSentMs: 500 });
    expect(notePushWakeRegisterSent(1600)).toBeNull();
    expect(notePushWakeRegistered(2000)).toEqual({
      callId: wake.callId,
      source: 'pushkit',
      pushToRegisterSentMs: 500,
      pushToRegisteredMs: 1000,
    });
    expect(notePushWakeRegistered(2100)).toBeNull();
    // stale once past the larger of 60 s and the 46 s answer window
    expect(lastPushWakeCallId(61_000)).toBe(wake.callId);
    expect(lastPushWakeCallId(61_001)).toBeNull();
    expect(preInviteAnswerTtlMs(61_001)).toBe(163_000);
  });

  it('reaches every listener that does not throw, and keeps the callers of the last eight wakes', () => {
    const heard = jest.fn();
    onPushWake(() => {
      throw new Error('broken listener');
    });
    const stop = onPushWake(heard);
    expect(emitPushWake({ ...wake, source: 'fcm' })).toBe(1);
    expect(heard).toHaveBeenCalledWith(expect.objectContaining({ callId: wake.callId }));
    expect(callKitOwnsRing('2025550143', 2000)).toBe(false);
    stop();
    for (let i = 1; i <= 8; i++) recordPushWake({ ...wake, callId: `kv1-1.${i}`, at: 2000 });
    expect([pushWakeCaller(wake.callId, 2000), pushWakeCaller('kv1-1.1', 2000)]).toEqual([null, wake.caller]);
  });
});
