import AsyncStorage from '@react-native-async-storage/async-storage';
import React from 'react';

const mockRouter = { dismissTo: jest.fn(), push: jest.fn(), back: jest.fn() };
jest.mock('expo-router', () => ({ useRouter: () => mockRouter }));

import { flush, renderScreen } from '../../ui/testing/testDom';
import { ONBOARDING_SEEN_KEY } from '../onboarding';
import OnboardingScreen from './OnboardingScreen';

beforeEach(async () => {
  await AsyncStorage.clear();
  mockRouter.dismissTo.mockReset();
});

describe('onboarding screen', () => {
  it('shows every step, the dots and the first action; Skip stores the mark and opens the tabs', async () => {
    const view = await renderScreen(<OnboardingScreen />);
    expect(view.text()).toContain('Stay reachable');
    expect(view.text()).toContain("You're ready to call");
    expect(view.byLabel('Step 1 of 3')).not.toBeNull();
    await view.click(view.byLabel('Skip onboarding'));
    await flush();
    expect(await AsyncStorage.getItem(ONBOARDING_SEEN_KEY)).toBe('1');
    expect(mockRouter.dismissTo).toHaveBeenCalledWith('/(tabs)');
    view.unmount();
  });

  it('walks to the last step without storing the mark, and its action stores it', async () => {
    const view = await renderScreen(<OnboardingScreen />);
    await view.press('Allow Notifications');
    expect(view.byLabel('Step 2 of 3')).not.toBeNull();
    expect(await AsyncStorage.getItem(ONBOARDING_SEEN_KEY)).toBeNull();
    expect(mockRouter.dismissTo).not.toHaveBeenCalled();
    await view.press('Review my location');
    expect(await AsyncStorage.getItem(ONBOARDING_SEEN_KEY)).toBe('1');
    expect(mockRouter.dismissTo).toHaveBeenCalledWith('/(tabs)/more?e911=1');
    view.unmount();
  });
});
