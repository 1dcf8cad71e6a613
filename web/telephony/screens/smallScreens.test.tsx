import React from 'react';

import { deviceRows, needsLabelUnlock, type AudioDevice } from './parts/audioDevices';
import { AudioDevicesScreen } from './AudioDevicesScreen';
import { CallsTabsLayout } from './CallsTabsLayout';
import { IncomingCallRoute } from './IncomingCallRoute';
import { renderDom } from '../testing/screenSupport';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
const mockRouter = { replace: jest.fn(), back: jest.fn(), canGoBack: () => true };
let mockParams: Record<string, string> = {};
jest.mock('expo-router', () => ({
  get router() {
    return mockRouter;
  },
  useLocalSearchParams: () => mockParams,
  withLayoutContext: () => () => null,
  Stack: { Screen: () => null },
  // the screen is the focused one
  useFocusEffect: (effect: () => void | (() => void)) => require('react').useEffect(effect, [effect]),
}));
let mockHasVorn = false;
jest.mock('../../session/AuthProvider', () => ({ useAuth: () => ({ hasProduct: (p: string) => p === 'vorn' && mockHasVorn }) }));
jest.mock('../SipProvider', () => ({ useSip: () => ({ switchInputDeviceLive: jest.fn(async () => undefined) }) }));
let mockShell = true;
jest.mock('../../desktop/platform', () => ({ isDesktopClass: () => true, isDesktopShell: () => mockShell }));

beforeEach(() => jest.clearAllMocks());

it('Calls tab without the telephony product shows the Vorn notice instead of the tabs', async () => {
  mockHasVorn = false;
  const r = await renderDom(<CallsTabsLayout />);
  expect(r.text()).toContain('Vorn Required');
  expect(r.text()).toContain('VoIP calling, voicemail, and contacts are included with the Vorn plan.');
  await r.unmount();
  mockHasVorn = true;
  const r2 = await renderDom(<CallsTabsLayout />);
  expect(r2.text()).not.toContain('Vorn Required');
  await r2.unmount();
});

it.each([
  [{ action: 'decline' }, '/(tabs)'],
  [{}, '/in-call'],
])('incoming-call route %p forwards once to %s', async (params, to) => {
  mockParams = params as Record<string, string>;
  const r = await renderDom(<IncomingCallRoute />);
  await r.rerender(<IncomingCallRoute />);
  expect(mockRouter.replace.mock.calls).toEqual([[to]]);
  expect(r.text()).toContain('Connecting\u2026');
  await r.unmount();
});

describe('audio devices', () => {
  const devices: AudioDevice[] = [
    { deviceId: 'default', label: '', kind: 'audioinput' },
    { deviceId: 'mic-a', label: '', kind: 'audioinput' },
    { deviceId: '', label: 'ghost', kind: 'audioinput' },
    { deviceId: 'spk-a', label: 'Speakers', kind: 'audiooutput' },
    { deviceId: 'mic-b', label: '  ', kind: 'audioinput' },
  ];

  it('lists System Default first and names unlabelled devices in order', () => {
    expect(deviceRows(devices, 'audioinput')).toEqual([
      { id: '__default__', label: 'System Default' },
      { id: 'mic-a', label: 'Device 1' },
      { id: 'mic-b', label: 'Device 2' },
    ]);
    expect(deviceRows(devices, 'audiooutput')).toEqual([
      { id: '__default__', label: 'System Default' },
      { id: 'spk-a', label: 'Speakers' },
    ]);
    expect(needsLabelUnlock(devices.filter((d) => d.kind === 'audioinput' && d.label !== 'ghost'))).toBe(true);
    expect(needsLabelUnlock(devices)).toBe(false);
    expect(needsLabelUnlock([])).toBe(false);
  });

  it.each([
    [true, 'Orvik Desktop on this computer plays call audio through the system default speaker.'],
    [false, 'Your browser routes call audio to the system default speaker.'],
  ])('without speaker selection (shell=%p) explains the default speaker', async (shell, text) => {
    mockShell = shell;
    const r = await renderDom(<AudioDevicesScreen />);
    // jsdom media elements have no setSinkId, and there is nothing to enumerate.
    expect(r.byTestId('audio-devices-footer')?.textContent).toContain(text);
    expect(r.byTestId('audio-devices-microphones')?.textContent).toBe('System Default');
    await r.unmount();
  });

  it.each([
    [{ key: 'Escape' }, 1],
    [{ key: 'ArrowLeft', altKey: true }, 1],
    [{ key: 'Escape', ctrlKey: true }, 0],
  ])('the keyboard leaves it as its back control does: %p', async (key, backs) => {
    const r = await renderDom(<AudioDevicesScreen />);
    window.dispatchEvent(new KeyboardEvent('keydown', { ...key, bubbles: true, cancelable: true }));
    expect(mockRouter.back).toHaveBeenCalledTimes(backs);
    await r.unmount();
  });
});
