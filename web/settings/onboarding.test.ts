import AsyncStorage from '@react-native-async-storage/async-storage';

import {
  markOnboardingSeen,
  ONBOARDING_SEEN_KEY,
  ONBOARDING_STEPS,
  onboardingOutcome,
  onboardingPending,
  stepAtOffset,
} from './onboarding';

describe('the seen mark', () => {
  it.each([
    ['Skip (on any step)', 'skip', true, { replace: '/(tabs)' }],
    ['"Allow Notifications" only advances', 'notifications', false, { go: 'next' }],
    ['"Review my location" opens the emergency location on More', 'e911', true, { replace: '/(tabs)/more?e911=1' }],
    ['"Open Dialer" opens the dialpad', 'dialer', true, { replace: '/(tabs)/calls/dialpad' }],
  ] as const)('%s', (_name, press, markSeen, where) => {
    expect(onboardingOutcome(press)).toEqual({ markSeen, ...where });
  });

  it('names the steps in order with their action labels', () => {
    expect(ONBOARDING_STEPS.map((s) => [s.id, s.actionLabel])).toEqual([
      ['notifications', 'Allow Notifications'],
      ['e911', 'Review my location'],
      ['dialer', 'Open Dialer'],
    ]);
  });

  it('is pending until stored, then stays stored as "1"', async () => {
    await AsyncStorage.clear();
    expect(await onboardingPending()).toBe(true);
    await markOnboardingSeen();
    expect(await AsyncStorage.getItem(ONBOARDING_SEEN_KEY)).toBe('1');
    expect(await onboardingPending()).toBe(false);
  });

  it('ignores a storage failure when storing, and never traps the user when reading fails', async () => {
    const set = jest.spyOn(AsyncStorage, 'setItem').mockRejectedValueOnce(new Error('quota'));
    const get = jest.spyOn(AsyncStorage, 'getItem').mockRejectedValueOnce(new Error('denied'));
    await expect(markOnboardingSeen()).resolves.toBeUndefined();
    expect(await onboardingPending()).toBe(false);
    set.mockRestore();
    get.mockRestore();
  });
});

describe('the step a settled scroll shows', () => {
  it.each([
    [0, 480, 0],
    [239, 480, 0],
    [241, 480, 1],
    [960, 480, 2],
    [5000, 480, 2],
    [-30, 480, 0],
    [300, 0, 0],
  ])('offset %d on pages %d wide is step %d', (x, w, step) => {
    expect(stepAtOffset(x, w)).toBe(step);
  });
});
