// The root layout runs the mobile integration's start-up work once, and each piece answers at once
// on the desktop. The layout is rendered for real; its providers and screens stand aside.
import AsyncStorage from '@react-native-async-storage/async-storage';
import React from 'react';
import { act } from 'react';

import { setActiveConversation } from '../messaging';
import { registerPushToken } from '../session/pushRegistration';
import { markNotificationRead, routeNotificationTap } from '../src/services/notificationRouter';
import { reportError } from '../src/telemetry';
import { confirmAlert } from '../ui/alerts';
import { renderDom } from '../ui/testing/testDom';
import { desktopNotifications, handleNotificationResponse, notificationPresentation, SHOW, SHOW_NOTHING } from './notifications';
import { desktopUpdates, useOverTheAirUpdates, type UpdatesModule } from './overTheAirUpdates';
import * as reliability from './reliability';

const pass = ({ children }: { children?: React.ReactNode }) => <>{children}</>;
const mockUser = { auth: { user: { id: 'u1' } as { id: string } | null }, listeners: new Set<() => void>() };
const mockStopOrientation = jest.fn();

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../app-frame/entry', () => ({}));
jest.mock('../history/badges', () => ({}));
jest.mock('./pushSignals', () => ({}));
jest.mock('expo-font', () => ({ useFonts: () => [true, null] }));
jest.mock('expo-splash-screen', () => ({ preventAutoHideAsync: async () => undefined, hideAsync: async () => undefined }));
jest.mock('expo-router', () => {
  const Stack = ({ children }: { children?: React.ReactNode }) => <>{children}</>;
  Stack.Screen = () => null;
  return { Stack, useNavigationContainerRef: () => ({}) };
});
jest.mock('../app-frame/startGate', () => ({ markReactMounted: () => undefined, useStartGate: () => true }));
jest.mock('../src/telemetry/sdk', () => ({ ErrorBoundary: pass, navigationIntegration: { registerNavigationContainer: () => undefined } }));
jest.mock('../session/AuthProvider', () => ({
  AuthProvider: pass,
  useAuth: () =>
    require('react').useSyncExternalStore(
      (l: () => void) => {
        mockUser.listeners.add(l);
        return () => mockUser.listeners.delete(l);
      },
      () => mockUser.auth,
    ),
}));
for (const [path, names] of Object.entries({
  '../desktop/DesktopChrome': ['DesktopChrome'],
  '../app-frame/DesktopShell': ['DesktopShell'],
  './CallKitProvider': ['CallKitProvider'],
  '../session/SocketProvider': ['SocketProvider'],
  '../src/preferences': ['PreferencesProvider'],
  '../telephony/SipProvider': ['SipProvider'],
  '../app-frame/SessionGate': ['SessionGate'],
}))
  jest.doMock(path, () => Object.fromEntries(names.map((n) => [n, pass])));
jest.mock('../ui/ThemeProvider', () => ({
  ThemeProvider: pass,
  useTheme: () => ({ resolvedScheme: 'dark', colors: require('../ui/tokens').darkColors }),
}));
jest.mock('../settings/DesktopAutoUpdate', () => ({ DesktopAutoUpdate: () => null }));
jest.mock('./gates', () => ({ AppLockGate: () => null, KeyguardGate: () => null }));
jest.mock('../telephony/screens/OtherTabActiveBanner', () => ({ OtherTabActiveBanner: () => null }));
jest.mock('../telephony/screens/ActiveCallBanner', () => ({ ActiveCallBanner: () => null }));
jest.mock('../app-frame/RootFrame', () => ({ DialLinkOpener: () => null, ErrorFallback: () => null, InCallNavigator: () => null }));
jest.mock('../ui/OfflineBanner', () => ({ OfflineBanner: () => null }));
jest.mock('../ui/fonts', () => ({ fontFaces: {} }));
jest.mock('../session/queryClient', () => ({ createOrvikQueryClient: () => new (require('@tanstack/react-query').QueryClient)() }));
jest.mock('./reliability', () => {
  const actual = jest.requireActual('./reliability');
  return {
    ...actual,
    setupNotifeeChannels: jest.fn(actual.setupNotifeeChannels),
    startPhoneOrientationLock: jest.fn(() => mockStopOrientation),
    maybeRequestNotificationsPermission: jest.fn(actual.maybeRequestNotificationsPermission),
    runReliabilityPromptsOnce: jest.fn(actual.runReliabilityPromptsOnce),
  };
});
jest.mock('../session/pushRegistration', () => ({
  ...jest.requireActual('../session/pushRegistration'),
  registerPushToken: jest.fn(async () => undefined),
}));
jest.mock('../src/services/notificationRouter', () => ({
  ...jest.requireActual('../src/services/notificationRouter'),
  routeNotificationTap: jest.fn(),
  markNotificationRead: jest.fn(async () => undefined),
}));
jest.mock('../src/telemetry', () => ({ ...jest.requireActual('../src/telemetry'), reportError: jest.fn() }));
jest.mock('../ui/alerts', () => ({ ...jest.requireActual('../ui/alerts'), confirmAlert: jest.fn() }));

const setUser = (user: { id: string } | null) =>
  act(() => {
    mockUser.auth = { user };
    mockUser.listeners.forEach((l) => l());
  });
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

// Loaded with the file, after the stand-ins above, not inside the test: the layout's tree is large,
// and loading it (compiling it, on a fresh checkout) is no part of what a test's deadline is for.
const setHandler = jest.spyOn(desktopNotifications, 'setNotificationHandler');
const lastTap = jest.spyOn(desktopNotifications, 'getLastNotificationResponse');
const laterTaps = jest.spyOn(desktopNotifications, 'addNotificationResponseListener');
const RootLayout = require('../routes/_layout').default as React.ComponentType;

describe('the root layout', () => {
  it('runs the start-up hooks once, and the per-user prompts in turn on every change of the user', async () => {
    const r = await renderDom(<RootLayout />);
    await settle();
    await r.rerender(<RootLayout />);
    setUser({ id: 'u1' }); // a refreshed record of the same user
    await settle();
    setUser(null);
    await settle();
    for (const spy of [setHandler, lastTap, laterTaps, reliability.setupNotifeeChannels, reliability.startPhoneOrientationLock])
      expect(spy).toHaveBeenCalledTimes(1);
    const order = (fn: unknown) => (fn as jest.Mock).mock.invocationCallOrder;
    expect(order(reliability.maybeRequestNotificationsPermission)).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      expect(order(reliability.maybeRequestNotificationsPermission)[i]).toBeLessThan(order(registerPushToken)[i]);
      expect(order(registerPushToken)[i]).toBeLessThan(order(reliability.runReliabilityPromptsOnce)[i]);
    }
    expect(mockStopOrientation).not.toHaveBeenCalled();
    r.unmount();
    expect(mockStopOrientation).toHaveBeenCalledTimes(1);
  });
});

it('every start-up piece answers at once on the desktop', async () => {
  jest.useFakeTimers();
  try {
    const actual = jest.requireActual('./reliability') as typeof reliability;
    const answers = Promise.all([
      actual.setupNotifeeChannels(),
      actual.maybeRequestNotificationsPermission(),
      actual.runReliabilityPromptsOnce(),
      jest.requireActual('../session/pushRegistration').registerPushToken(),
      desktopNotifications.getLastNotificationResponse(),
      desktopUpdates.checkForUpdateAsync(),
    ]);
    // no timer runs: each settles on its own
    await expect(answers).resolves.toEqual([undefined, undefined, undefined, undefined, null, { isAvailable: false }]);
    const stop = actual.startPhoneOrientationLock();
    expect(() => stop()).not.toThrow();
    expect(desktopUpdates.isEnabled).toBe(false);
  } finally {
    jest.useRealTimers();
  }
});

describe('notifications in front', () => {
  beforeAll(() =>
    AsyncStorage.setItem(
      '@orvik_preferences',
      JSON.stringify({ mutedConversationIds: ['c-muted'], blockedRemoteNumbers: ['12025550143'] }),
    ),
  );
  afterAll(() => setActiveConversation(null));

  it.each([
    [{ type: 'call' }, SHOW_NOTHING],
    [{ type: 'sms', conversationId: 'c-open' }, SHOW_NOTHING],
    [{ type: 'plorn.inbound_1to1', conversationId: 'c-muted' }, SHOW_NOTHING],
    [{ type: 'sms', conversationId: 'c2', contactPhone: '+1 (202) 555-0143' }, SHOW_NOTHING],
    [{ type: 'plorn.inbound_campaign_reply', conversationId: 'c2' }, SHOW],
    [{ type: 'vorn.missed_call', conversationId: 'c-open' }, SHOW],
    [null, SHOW],
  ])('%p → shown: %p', async (data, presentation) => {
    setActiveConversation('c-open');
    expect(await notificationPresentation(data)).toEqual(presentation);
  });

  it('a tap is routed, then marked read by its number', () => {
    handleNotificationResponse({
      notification: { request: { content: { data: { type: 'vorn.voicemail_received', notificationId: '42' } } } },
    });
    expect(routeNotificationTap).toHaveBeenCalledWith({ type: 'vorn.voicemail_received', notificationId: '42' });
    expect(markNotificationRead).toHaveBeenCalledWith(42);
  });
});

describe('over-the-air updates where the module is enabled', () => {
  function Probe({ updates }: { updates: UpdatesModule }) {
    useOverTheAirUpdates(updates);
    return null;
  }
  const module = (check: () => Promise<{ isAvailable: boolean }>): UpdatesModule => ({
    isEnabled: true,
    channel: 'production',
    runtimeVersion: '1.2',
    checkForUpdateAsync: jest.fn(check),
    fetchUpdateAsync: jest.fn(async () => undefined),
    reloadAsync: jest.fn(async () => undefined),
  });

  it('offers a fetched update with a restart, and reports a failed check', async () => {
    const available = module(async () => ({ isAvailable: true }));
    const r = await renderDom(<Probe updates={available} />);
    await settle();
    expect(available.fetchUpdateAsync).toHaveBeenCalledTimes(1);
    const offer = (confirmAlert as jest.Mock).mock.calls[0][0];
    expect(offer).toMatchObject({
      title: 'Update Available',
      message: 'A new version of Orvik is ready. Restart now to apply it.',
      cancelText: 'Later',
      confirmText: 'Restart',
    });
    offer.onConfirm();
    expect(available.reloadAsync).toHaveBeenCalled();
    r.unmount();

    const broken = module(async () => {
      throw new Error('offline');
    });
    const r2 = await renderDom(<Probe updates={broken} />);
    await settle();
    expect(reportError).toHaveBeenCalledWith(expect.any(Error), {
      tags: { feature: 'ota-check-onload', channel: 'production', runtimeVersion: '1.2' },
    });
    r2.unmount();
  });
});
