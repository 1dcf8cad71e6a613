import React from 'react';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockRouter = { push: jest.fn() };
jest.mock('expo-router', () => ({ useRouter: () => mockRouter }));
jest.mock('../../session/AuthProvider', () => ({ useAuth: jest.fn() }));
const mockSip = { sipStatus: 'registered', sipErrorDetail: null as string | null, retryConnection: jest.fn() };
const mockCall = jest.fn();
jest.mock('../../telephony', () => {
  const { Pressable, Text } = require('react-native');
  return {
    ...jest.requireActual('../../telephony/callRecordLabels'),
    useSipFields: (...keys: string[]) => Object.fromEntries(keys.map((k) => [k, (mockSip as Record<string, unknown>)[k]])),
    useMakeCallWithGuards: () => mockCall,
    useContactName: (n: string | undefined) => ({ name: n === '1002' ? 'Bob Baker' : undefined }),
    // the chip's own press and long press are telephony's; here each gets a button of its own
    FavoriteChip: ({ number, onPress, onLongPress }: { number: string; onPress: () => void; onLongPress: () => void }) => (
      <>
        <Pressable accessibilityRole="button" accessibilityLabel={`Call ${number}`} onPress={onPress}>
          <Text>{number}</Text>
        </Pressable>
        <Pressable accessibilityRole="button" accessibilityLabel={`Long press ${number}`} onPress={onLongPress} />
      </>
    ),
  };
});
const mockHistory = { data: undefined as unknown, isError: false, isFetching: false, refetch: jest.fn() };
jest.mock('../../history/queries/calls', () => ({
  ...jest.requireActual('../../history/queries/calls'),
  useRecentCalls: () => mockHistory,
}));

import AsyncStorage from '@react-native-async-storage/async-storage';

import { useAuth } from '../../session/AuthProvider';
import { PREFERENCES_STORAGE_KEY, PreferencesProvider } from '../../src/preferences';
import { flush } from '../../ui/testing/testDom';
import { renderScreen } from '../../ui/testing/testDom';
import HomeScreen from './HomeScreen';

function signedIn(products: string[], user: Record<string, unknown> = {}) {
  (useAuth as jest.Mock).mockReturnValue({
    user: { id: 'usr_alice', firstName: 'Alice', organizationName: 'Acme Dental', extensionNumber: '204', ...user },
    hasProduct: (p: string) => products.includes(p),
  });
}

const render = () =>
  renderScreen(
    <PreferencesProvider>
      <HomeScreen />
    </PreferencesProvider>,
  );
const record = (id: string, r: Record<string, unknown>) => ({
  id,
  callDate: new Date(Date.now() - 3_600_000).toISOString(),
  billsec: 30,
  ...r,
});

beforeEach(() => {
  Object.assign(mockHistory, { data: undefined, isError: false, isFetching: false });
  mockHistory.refetch.mockReset();
  Object.assign(mockSip, { sipStatus: 'registered', sipErrorDetail: null });
  mockRouter.push.mockReset();
});

describe('Home', () => {
  it('greets the user and shows telephony when the organisation has it', async () => {
    signedIn(['vorn']);
    const v = await render();
    expect(v.text()).toContain('Hello, Alice');
    expect(v.text()).toContain('Acme Dental');
    expect(['Open calls', 'Open messages', 'Open voicemail'].map((l) => !!v.byLabel(l))).toEqual([true, true, true]);
    expect(v.byTestId('home-sip-status')?.textContent).toBe('Registered');
    expect(v.text()).toContain('Extension 204 · Ready to call');
    expect(v.text()).toContain('RECENT ACTIVITY');
    v.unmount();
  });

  it('refreshes the history on pull-to-refresh, and shows no reliability banner on the desktop', async () => {
    signedIn(['vorn']);
    const v = await render();
    const page = v.byTestId('pull-to-refresh')!;
    const key = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
    page.dispatchEvent(key);
    await flush();
    expect(key.defaultPrevented).toBe(true);
    expect(mockHistory.refetch).toHaveBeenCalledTimes(1);
    expect(v.text()).not.toMatch(/Notification permission|Full-screen calls/);
    v.unmount();
  });

  it('shows a messaging-only user nothing of telephony', async () => {
    signedIn(['plorn'], { firstName: null });
    const v = await render();
    expect(v.text()).toContain('Hello, there');
    expect(v.byLabel('Open messages')).not.toBeNull();
    expect(v.byLabel('Open calls')).toBeNull();
    expect(v.byTestId('home-sip-status')).toBeNull();
    expect(v.byTestId('pull-to-refresh')).toBeNull();
    expect(v.text()).not.toContain('RECENT ACTIVITY');
    v.unmount();
  });

  it('offers "Retry" on an authentication failure and calls the line', async () => {
    signedIn(['vorn']);
    mockSip.sipStatus = 'auth_error';
    mockSip.sipErrorDetail = 'Check your SIP credentials';
    const v = await render();
    expect(v.byTestId('home-sip-status')?.textContent).toBe('Authentication Failed');
    expect(v.text()).toContain('Check your SIP credentials');
    await v.click(v.byLabel('Retry connection'));
    expect(mockSip.retryConnection).toHaveBeenCalled();
    v.unmount();
  });

  it.each([
    ['in error', { isError: true }, "Couldn't load recent activity"],
    ['empty and degraded', { data: { records: [], degraded: true } }, 'Call history temporarily unavailable'],
    ['empty', { data: { records: [], degraded: false } }, 'No recent calls'],
    ['still loading (no loading state)', { data: undefined }, 'No recent calls'],
  ])('recent activity %s', async (_n, state, title) => {
    signedIn(['vorn']);
    Object.assign(mockHistory, state);
    const v = await render();
    expect(v.text()).toContain(title);
    v.unmount();
  });

  it('lists the five newest calls, a degraded list without a notice, and opens a call', async () => {
    signedIn(['vorn']);
    mockHistory.data = {
      degraded: true,
      records: [
        record('c1', { direction: 'inbound', src: '1002' }),
        record('c2', { direction: 'inbound', billsec: 0, src: '+15125550145' }),
        ...['c3', 'c4', 'c5', 'c6'].map((id) => record(id, { direction: 'outbound', dst: '+15125550167' })),
      ],
    };
    const v = await render();
    const rows = [...v.container.querySelectorAll('[aria-label$="ago"], [aria-label*="call "]')].filter(
      (el) => el.getAttribute('role') === 'button' && /call /.test(el.getAttribute('aria-label') ?? ''),
    );
    expect(rows).toHaveLength(5);
    expect(rows[0].getAttribute('aria-label')).toMatch(/^Inbound call Bob Baker, /);
    expect(rows[1].getAttribute('aria-label')).toMatch(/^Missed call \+1 \(512\) 555-0145, /);
    expect(v.text()).not.toContain('temporarily unavailable');
    await v.click(rows[0] as HTMLElement);
    expect(mockRouter.push).toHaveBeenCalledWith({ pathname: '/calls/[id]', params: { id: 'c1' } });
    v.unmount();
  });

  it('calls a favourite on press and removes it on long press; the strip goes with the last one', async () => {
    signedIn(['vorn']);
    await AsyncStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify({ favorites: ['1002', '15125550100'] }));
    const v = await render();
    await flush();
    expect(v.text()).toContain('FAVORITES');
    await v.click(v.byLabel('Call 1002'));
    expect(mockCall).toHaveBeenCalledWith('1002');
    await v.click(v.byLabel('Long press 1002'));
    expect(v.byLabel('Call 1002')).toBeNull();
    await v.click(v.byLabel('Long press 15125550100'));
    expect(v.text()).not.toContain('FAVORITES');
    v.unmount();
    await AsyncStorage.clear();
  });
});
