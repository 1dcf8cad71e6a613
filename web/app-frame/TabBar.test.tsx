import React from 'react';
import { SafeAreaProvider } from 'react-native-safe-area-context';

import { renderDom } from '../ui/testing/testDom';
import { registerTabBadgeSources } from '../ui/frame/tabBadges';
import { TabBar, TabBarProps } from './TabBar';

const mockSip = { sipStatus: 'registered' };
// The frame reaches telephony through its index, which brings in the network view: the library's jest stand-in.
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../telephony/SipProvider', () => ({ useSipSelector: (select: (s: unknown) => unknown) => select(mockSip) }));

const counts = { voicemails: 2, missed: 3, conversations: 0, faxes: 0 };
registerTabBadgeSources({
  useVoicemailUnreadCount: () => counts.voicemails,
  useMissedCallsUnread: () => counts.missed,
  useConversationsUnread: () => counts.conversations,
  useFaxUnreadCount: () => counts.faxes,
});

const TABS = [
  ['index', 'Home'],
  ['calls', 'Calls'],
  ['messages', 'Messages'],
  ['tasks', 'Follow-ups'],
  ['more', 'More'],
] as const;

function props(opts: { hideTasks?: boolean; index?: number } = {}) {
  const navigation = { emit: jest.fn(() => ({ defaultPrevented: false })), navigate: jest.fn() };
  const routes = TABS.map(([name]) => ({ key: `${name}-k`, name, params: undefined }));
  const descriptors = Object.fromEntries(
    TABS.map(([name, title]) => [
      `${name}-k`,
      { options: { title, tabBarItemStyle: name === 'tasks' && opts.hideTasks ? { display: 'none' } : undefined } },
    ]),
  );
  return { state: { index: opts.index ?? 0, routes }, descriptors, navigation } as unknown as TabBarProps & {
    navigation: typeof navigation;
  };
}

const metrics = { frame: { x: 0, y: 0, width: 480, height: 880 }, insets: { top: 0, left: 0, right: 0, bottom: 0 } };

async function mount(p = props()) {
  const view = await renderDom(
    <SafeAreaProvider initialMetrics={metrics}>
      <TabBar {...p} />
    </SafeAreaProvider>,
  );
  const badgeIn = (tab: string) =>
    view.container.querySelector(`[data-testid="tab-${tab}"]`)?.querySelector('[data-testid="tab-badge"]')?.textContent ?? null;
  return { view, badgeIn, p };
}

afterEach(() => {
  document.body.replaceChildren();
  Object.assign(counts, { voicemails: 2, missed: 3, conversations: 0, faxes: 0 });
  mockSip.sipStatus = 'registered';
});

it('the Calls badge adds voicemails and missed calls; Messages shows 99+ above 99; 0 shows none', async () => {
  counts.conversations = 98;
  counts.faxes = 2;
  const { badgeIn, view } = await mount();
  expect(badgeIn('calls')).toBe('5');
  expect(badgeIn('messages')).toBe('99+');
  expect(view.byTestId('tab-calls')!.getAttribute('aria-label')).toBe('Calls, 3 missed calls, 2 new voicemails, phone connected');
  counts.voicemails = 0;
  counts.missed = 0;
  const again = await mount();
  expect(again.badgeIn('calls')).toBeNull();
});

it('hides Follow-ups without the telephony product', async () => {
  const { view } = await mount(props({ hideTasks: true }));
  expect(view.byTestId('tab-tasks')).toBeNull();
  expect(view.container.querySelectorAll('[role="tab"]')).toHaveLength(4);
});

it.each([
  ['registered', 'rgb(34, 197, 94)'],
  ['connecting', 'rgb(245, 158, 11)'],
  ['error', 'rgb(239, 68, 68)'],
  ['failed', 'rgb(239, 68, 68)'],
  ['server_error', null],
  ['auth_error', null],
  ['wifi_only', null],
  ['idle', null],
  ['unregistering', null],
])('registration %s → dot %s', async (status, colour) => {
  mockSip.sipStatus = status;
  const { view } = await mount();
  const dot = view.byTestId('registration-dot');
  expect(dot ? getComputedStyle(dot).backgroundColor : null).toBe(colour);
});

it('navigates on a press of another tab, not on a second press of the focused one', async () => {
  const { view, p } = await mount(props({ index: 1 }));
  await view.click(view.byTestId('tab-calls'));
  expect(p.navigation.navigate).not.toHaveBeenCalled();
  await view.click(view.byTestId('tab-messages'));
  expect(p.navigation.navigate).toHaveBeenCalledWith('messages', undefined);
});
