import AsyncStorage from '@react-native-async-storage/async-storage';
import * as Sentry from '@sentry/react-native';
import { act, renderHook } from '@testing-library/react-native';

import { OrvikApiError, TransportFailure } from '../session/request';
import { emitPreInviteAnswer } from '../telephony/calls/wake/preInvite';
import { appLockResultOf, decideAppLockCover, shouldLockOnResume } from './appLock';
import { classifyAudioFocus, classifyIOSInterruption, useAudioInterruptionHold } from './audioInterruption';
import { isPushCallId, sentOnce, shouldRetryAnswerIntent, shouldRetryDecline, declineRetryDelay } from './pushSignals';
import {
  AndroidCategory,
  CALL_KEEPALIVE_CHANNEL_ID,
  CALL_RING_CHANNEL_ID,
  CALL_RING_NOVIB_CHANNEL_ID,
  CALL_RINGTONE_SOUND,
  acknowledge,
  advisoryAfterSettings,
  decideOrientation,
  advisoryChecks,
  failureCount,
  getCallRingChannelId,
  hasHardFailure,
  isSnoozed,
  openCheckSettings,
  openSettingsFor,
  runReliabilityChecks,
  snooze,
  type ReliabilityCheck,
  type SettingsOpened,
} from './reliability';

jest.mock('@sentry/react-native', () => ({ ...jest.requireActual('@sentry/react-native'), addBreadcrumb: jest.fn() }));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

test.each([
  [{ eventCode: -1 }, 'loss'],
  [{ eventCode: -2 }, 'loss-transient'],
  [{ eventCode: 3 }, 'gain'],
  [{ eventCode: 7 }, 'ignore'],
  [{ eventText: 'AUDIOFOCUS_LOSS_TRANSIENT' }, 'loss-transient'],
  [{ eventText: 'AUDIOFOCUS_GAIN_TRANSIENT_MAY_DUCK' }, 'gain'],
  [null, 'ignore'],
])('audio focus %j is %s', (event, change) => expect(classifyAudioFocus(event)).toBe(change));

test.each([
  [{ type: 'began' }, 'loss-transient'],
  [{ type: 'began', reason: 'default' }, 'loss-transient'],
  [{ type: 'began', reason: 'wasSuspended' }, 'ignore'],
  [{ type: 'ended' }, 'gain'],
])('interruption %j is %s', (event, change) => expect(classifyIOSInterruption(event)).toBe(change));

test('an enabled hold holds only a loss that outlasts the settle time, and resumes on the gain', () => {
  jest.useFakeTimers();
  const setHold = jest.fn();
  const props = { enabled: true, inCall: true, established: true, isOnHold: false, isEligible: () => true, setHold };
  const { result, rerender } = renderHook((p: typeof props) => useAudioInterruptionHold(p), { initialProps: props });
  act(() => result.current('loss-transient'));
  act(() => jest.advanceTimersByTime(900));
  act(() => result.current('gain'));
  act(() => jest.advanceTimersByTime(5000));
  expect(setHold).not.toHaveBeenCalled();

  act(() => result.current('loss-transient'));
  act(() => jest.advanceTimersByTime(1000));
  expect(setHold).toHaveBeenLastCalledWith(true);
  // Regained before the hold completed: the resume waits for it.
  act(() => result.current('gain'));
  expect(setHold).toHaveBeenCalledTimes(1);
  rerender({ ...props, isOnHold: true });
  expect(setHold).toHaveBeenLastCalledWith(false);
  jest.useRealTimers();
});

test('the desktop provider never changes a hold', () => {
  jest.useFakeTimers();
  const setHold = jest.fn();
  const { result } = renderHook(() =>
    useAudioInterruptionHold({ enabled: false, inCall: true, established: true, isOnHold: false, isEligible: () => true, setHold }),
  );
  act(() => result.current('loss-transient'));
  act(() => jest.advanceTimersByTime(20_000));
  expect(setHold).not.toHaveBeenCalled();
  jest.useRealTimers();
});

test.each([
  ['kv1-1736089200.42', true],
  ['a-1.1', false],
  ['Kv1-1736089200.42', false],
  ['kv1-1736089200', false],
  [`kv1-${'1'.repeat(13)}.1`, false],
  [42, false],
])('push call id %s: %s', (id, ok) => expect(isPushCallId(id)).toBe(ok));

test('each call id is sent once in five minutes, and at most 32 are remembered', () => {
  const memory = new Map<string, number>();
  expect(sentOnce(memory, 'a', 0)).toBe(true);
  expect(sentOnce(memory, 'a', 299_999)).toBe(false);
  expect(sentOnce(memory, 'a', 300_000)).toBe(true);
  for (let i = 0; i < 40; i++) sentOnce(memory, `id${i}`, 300_001);
  expect(memory.size).toBe(32);
  expect(sentOnce(memory, 'id39', 300_002)).toBe(false);
  expect(sentOnce(memory, 'id0', 300_002)).toBe(true);
});

const http = (status: number) => new OrvikApiError('x', status, 'X');
const noAnswer = new TransportFailure('offline', null, false, false);

test.each([
  [1, http(503), 0, true],
  [2, http(503), 600, true],
  [3, http(503), 2000, false],
  [1, http(400), 0, false],
  [1, noAnswer, 0, true],
  [2, noAnswer, 11_100, false],
] as const)('decline attempt %i failing with %s at %i ms: retry %s', (attempt, error, elapsed, retry) => {
  expect(shouldRetryDecline(attempt, error, elapsed)).toBe(retry);
});

test('decline retries wait 500 ms, then 1,000 ms', () => {
  expect([1, 2, 3].map(declineRetryDelay)).toEqual([500, 1000, 1000]);
});

test.each([
  [1, noAnswer, 9000, true],
  [2, noAnswer, 1750, true],
  [2, noAnswer, 1749, false],
  [1, http(429), 9000, true],
  [1, http(404), 9000, false],
  [1, http(502), 9000, true],
] as const)('answer intent attempt %i failing with %s, %i ms left: retry %s', (attempt, error, left, retry) => {
  expect(shouldRetryAnswerIntent(attempt, error, left)).toBe(retry);
});

test('on the desktop a pre-INVITE answer only notes that there is no push call', () => {
  const fetchSpy = jest.fn();
  (globalThis as { fetch?: unknown }).fetch = fetchSpy;
  jest.isolateModules(() => require('./pushSignals'));
  (Sentry.addBreadcrumb as jest.Mock).mockClear();
  emitPreInviteAnswer();
  const crumbs = (Sentry.addBreadcrumb as jest.Mock).mock.calls.map(([b]) => b.message);
  expect(crumbs.filter((m: string) => m === 'skipped: no push callId').length).toBeGreaterThanOrEqual(1);
  expect(fetchSpy).not.toHaveBeenCalled();
});

test('snoozes end after their time or with another status; acknowledgements last', async () => {
  const day = 86_400_000;
  await snooze('k1', 'unknown', 1000);
  expect(await isSnoozed('k1', 'unknown', 1000 + 7 * day - 1)).toBe(true);
  expect(await isSnoozed('k1', 'unknown', 1000 + 7 * day)).toBe(false);
  expect(await isSnoozed('k1', 'fail', 2000)).toBe(false);
  await acknowledge('k2', 'unknown', 1000);
  expect(await isSnoozed('k2', 'unknown', 1000 + 30 * day)).toBe(true);
  await snooze('k3', 'unknown', 5000);
  expect(await isSnoozed('k3', 'unknown', 4000)).toBe(false); // dated in the future
  await AsyncStorage.setItem('k4', '{"at":"soon","status":"unknown"}');
  expect(await isSnoozed('k4', 'unknown', 0)).toBe(false);
});

test('orientation locks to portrait only on phone-sized screens', () => {
  expect(decideOrientation(390, 844)).toBe('lock-portrait');
  expect(decideOrientation(820, 1180)).toBe('unlock');
});

test('app lock: resume timing, the cover table and platform answers', () => {
  expect(shouldLockOnResume(0, 59_999, 60)).toBe(false);
  expect(shouldLockOnResume(0, 60_000, 60)).toBe(true);
  expect(shouldLockOnResume(null, 1e9, 0)).toBe(false);
  const base = {
    featureOn: true,
    signedIn: true,
    locked: true,
    callLive: true,
    onCallRoute: true,
    appActive: true,
    privacyWhenInactive: false,
  };
  expect(decideAppLockCover(base)).toBe('none');
  expect(decideAppLockCover({ ...base, onCallRoute: false })).toBe('lock');
  expect(decideAppLockCover({ ...base, featureOn: false, onCallRoute: false })).toBe('none');
  expect(decideAppLockCover({ ...base, locked: false, appActive: false, privacyWhenInactive: true })).toBe('privacy');
  expect(appLockResultOf({ success: false, error: 'not_enrolled' })).toBe('unavailable');
  expect(appLockResultOf({ success: false, error: 'user_cancel' })).toBe('failed');
  expect(appLockResultOf({ success: true })).toBe('success');
});

it('on the desktop every reliability check answers not applicable, and opening settings opens none', async () => {
  const checks = await runReliabilityChecks();
  expect(checks).toEqual([
    { id: 'notifications', label: 'Notification permission', status: 'na' },
    { id: 'phoneAccount', label: 'Phone account (call display)', status: 'na' },
    { id: 'battery', label: 'Battery (background activity)', status: 'na' },
    { id: 'fsi', label: 'Full-screen calls', status: 'na' },
  ]);
  expect([hasHardFailure(checks), failureCount(checks), advisoryChecks(checks)]).toEqual([false, 0, []]);
  expect(await openSettingsFor('fsi')).toBe('none');
  const refresh = jest.fn(async () => undefined);
  const settle = jest.fn();
  await openCheckSettings(
    { id: 'fsi', label: 'Full-screen calls', status: 'unknown' },
    { refresh, acknowledgeAdvisory: settle, snoozeAdvisoryBriefly: settle },
  );
  expect([refresh.mock.calls.length, settle.mock.calls.length]).toEqual([1, 0]);
});

describe('call channels and the banner actions (phone builds)', () => {
  it('names the call channels, their sound and the call category as the phone builds use them', () => {
    expect([CALL_RINGTONE_SOUND, CALL_RING_CHANNEL_ID, CALL_RING_NOVIB_CHANNEL_ID, CALL_KEEPALIVE_CHANNEL_ID]).toEqual([
      'call_ringtone',
      'calls_ring_v3',
      'calls_ring_novib_v3',
      'calls_keepalive_v3',
    ]);
    expect([getCallRingChannelId(true), getCallRingChannelId(false)]).toEqual(['calls_ring_v3', 'calls_ring_novib_v3']);
    expect([AndroidCategory.CALL, AndroidCategory.MESSAGE, AndroidCategory.SERVICE]).toEqual(['call', 'msg', 'service']);
  });

  it.each<[SettingsOpened, string]>([
    ['exact', 'acknowledge'],
    ['general', 'snooze-briefly'],
    ['none', 'keep'],
  ])('an advisory whose settings opened %s: %s', (opened, next) => {
    expect(advisoryAfterSettings(opened)).toBe(next);
  });

  const fsi: ReliabilityCheck = { id: 'fsi', label: 'Full-screen calls', status: 'unknown' };
  const battery: ReliabilityCheck = { id: 'battery', label: 'Battery (background activity)', status: 'fail' };
  it.each<[string, ReliabilityCheck, SettingsOpened, string[]]>([
    ['an advisory, the exact page', fsi, 'exact', ['open fsi', 'refresh', 'acknowledge fsi']],
    ['an advisory, a general page', fsi, 'general', ['open fsi', 'refresh', 'snooze fsi']],
    ['an advisory, nothing opened (the desktop)', fsi, 'none', ['open fsi', 'refresh']],
    ['a hard failure, the exact page', battery, 'exact', ['open battery', 'refresh']],
  ])('opening settings from the banner for %s: opens, then refreshes, then settles', async (_name, check, opened, steps) => {
    const seen: string[] = [];
    let refreshed!: () => void;
    const open = async (id: string) => {
      seen.push(`open ${id}`);
      return opened;
    };
    const done = openCheckSettings(
      check,
      {
        // the refresh answers late: nothing is settled before it
        refresh: () => new Promise<void>((r) => (refreshed = () => (seen.push('refresh'), r()))),
        acknowledgeAdvisory: (id) => void seen.push(`acknowledge ${id}`),
        snoozeAdvisoryBriefly: (id) => void seen.push(`snooze ${id}`),
      },
      open,
    );
    await Promise.resolve();
    await Promise.resolve();
    expect(seen).toEqual([`open ${check.id}`]);
    refreshed();
    await done;
    expect(seen).toEqual(steps);
  });
});
