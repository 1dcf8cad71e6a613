import {
  afterUnlockAttempt,
  decideCoverAction,
  isCallLive,
  resolveDeviceLockedProbe,
  shouldCover,
  shouldReturnToLockScreenAfterDecline,
} from './lockScreen';

const base = { prevSeg0: '(tabs)', callLive: false, recentDecline: false, answerInFlight: false, settled: false };

it.each([
  [{ prevSeg0: 'in-call', callLive: true }, 'request-unlock'],
  [{ prevSeg0: 'transfer', callLive: false }, 'return-to-lock-screen'],
  [{ prevSeg0: 'incoming-call', callLive: true }, 'show-call'],
  [{ prevSeg0: 'incoming-call', callLive: false }, 'return-to-lock-screen'],
  [{ recentDecline: true }, 'return-to-lock-screen'],
  [{ recentDecline: true, callLive: true }, 'wait'],
  [{ answerInFlight: true, settled: true }, 'wait'],
  [{ callLive: true }, 'wait'],
  [{ callLive: true, settled: true }, 'show-call'],
  [{}, 'wait'],
  [{ settled: true }, 'request-unlock'],
])('decideCoverAction(%p) → %p', (input, action) => expect(decideCoverAction({ ...base, ...input })).toBe(action));

it.each([
  ['unlocked', false, 'unlocked'],
  ['dismissed', true, 'unlocked'],
  ['failed', true, 'show-call'],
  ['no-method', false, 'return-to-lock-screen'],
])('afterUnlockAttempt(%p, live %p) → %p', (result, live, next) => expect(afterUnlockAttempt(result, live)).toBe(next));

it('covers only a locked device off the call screens, and counts a waiting call as live', () => {
  expect([
    shouldCover(true, '(tabs)'),
    shouldCover(true, 'in-call'),
    shouldCover(true, 'incoming-call'),
    shouldCover(null, '(tabs)'),
    shouldCover('yes', '(tabs)'),
  ]).toEqual([true, false, false, false, false]);
  expect([
    isCallLive('initiating', false),
    isCallLive('established', false),
    isCallLive('terminating', false),
    isCallLive('idle', true),
  ]).toEqual([true, true, false, true]);
  expect([
    shouldReturnToLockScreenAfterDecline(true, false),
    shouldReturnToLockScreenAfterDecline(true, true),
    shouldReturnToLockScreenAfterDecline(null, false),
  ]).toEqual([true, false, false]);
});

it.each([
  ['web', { isDeviceLocked: () => true }, null],
  ['android', null, null],
  ['android', { isDeviceLocked: async () => false }, false],
  ['android', { isDeviceLocked: () => 'yes' }, true],
  [
    'android',
    {
      isDeviceLocked: () => {
        throw new Error('x');
      },
    },
    true,
  ],
])('resolveDeviceLockedProbe(%p, %p) → %p', async (platform, module, locked) => {
  expect(await resolveDeviceLockedProbe(platform, module)).toBe(locked);
});
