// The inbox list refreshes from the web form of pull-to-refresh (ui/PullToRefresh).
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React, { act } from 'react';

import { renderScreen } from '../../ui/testing/testDom';
import { resetStandIn, standIn } from '../testing/frameStandIn';
import SmsInboxScreen from './SmsInboxScreen';

jest.mock('../frame', () => require('../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('expo-router', () => ({ useRouter: () => ({ push: jest.fn() }) }));
// told of each row's renders, and of each row's first time on screen
let mockRowDrawn: ((id: string, shown: boolean) => void) | null = null;
jest.mock('./inbox/ConversationRow', () => ({
  ConversationRow: ({ conversation }: { conversation: { id: string } }) => {
    const { Text } = require('react-native');
    const { useLayoutEffect } = require('react');
    mockRowDrawn?.(conversation.id, false);
    useLayoutEffect(() => mockRowDrawn?.(conversation.id, true), [conversation.id]);
    return <Text testID={`row-${conversation.id}`}>{conversation.id}</Text>;
  },
}));

// The service: one messaging number, and the conversation list `listOf` answers for the request's path.
function serveInbox(listOf: (path: string) => unknown[]) {
  standIn.route = ({ path }) =>
    path.startsWith('/v2/portal/account/me/phone-access')
      ? { data: { phones: [{ id: 'p1', number: '+15125550100', messagingEnabled: true }] } }
      : path.startsWith('/v2/portal/messages/conversations')
        ? { data: listOf(path) }
        : { data: null };
}

async function renderInbox(client: QueryClient) {
  return renderScreen(
    <QueryClientProvider client={client}>
      <SmsInboxScreen />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  mockRowDrawn = null;
  resetStandIn();
  serveInbox(() => [{ id: 'c1', lastMessageAt: new Date().toISOString(), remoteNumber: '+15125550145' }]);
});

// The query cache notifies on a zero-delay timer: turns of the timer queue, not a span of time, let
// the fetches and the renders they cause run, however slow the machine.
async function settle() {
  for (let turn = 0; turn < 5; turn++) await act(async () => new Promise((res) => setTimeout(res, 0)));
}

it('reads the conversations again on the reload shortcut inside the list', async () => {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const r = await renderInbox(client);
  await settle();
  const lists = () => standIn.calls.filter((c) => c.path.startsWith('/v2/portal/messages/conversations')).length;
  const before = lists();
  expect(before).toBeGreaterThan(0);
  const key = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
  act(() => {
    r.byTestId('pull-to-refresh')!.dispatchEvent(key);
  });
  await settle();
  expect(key.defaultPrevented).toBe(true);
  expect(lists()).toBe(before + 1);
  r.unmount();
  client.clear();
});

it("draws a list's first answer at once, another filter's rows never as the last one's, and a refresh of the same list", async () => {
  const at = (min: number) => new Date(Date.now() - min * 60000).toISOString();
  let unread = [
    { id: 'c3', lastMessageAt: at(3), unreadCount: 1 },
    { id: 'c5', lastMessageAt: at(5), unreadCount: 2 },
  ];
  serveInbox((path) =>
    path.includes('filter=unread')
      ? unread
      : [
          { id: 'c1', lastMessageAt: at(1) },
          { id: 'c2', lastMessageAt: at(2) },
        ],
  );
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  // what every commit left on screen: the rows drawn, and whether the empty list's text showed
  const drawn: { rows: string[]; empty: boolean }[] = [];
  const rowsNow = () => [...document.querySelectorAll('[data-testid^="row-"]')].map((e) => e.textContent ?? '');
  const watch = new MutationObserver(() =>
    drawn.push({ rows: rowsNow(), empty: !!document.body.textContent?.includes('No conversations yet') }),
  );
  watch.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  const r = await renderInbox(client);
  await settle();
  expect(rowsNow()).toEqual(['c1', 'c2']);
  expect(drawn.some((d) => d.empty)).toBe(false);

  drawn.length = 0;
  await r.click(r.byLabel('Show unread conversations'));
  await settle();
  expect(rowsNow()).toEqual(['c3', 'c5']);
  expect(drawn.filter((d) => d.rows.includes('c1') || d.rows.includes('c2'))).toEqual([]);

  // (the test document lays nothing out, so the list keeps the number of rows it drew)
  unread = [{ id: 'c4', lastMessageAt: at(0), unreadCount: 1 }, unread[0]];
  await act(() => client.invalidateQueries());
  await settle();
  expect(rowsNow()).toEqual(['c4', 'c3']);

  // back to a list still in the cache: its rows at once, none of the Unread list's
  drawn.length = 0;
  await r.click(r.byLabel('Show all conversations'));
  await settle();
  expect(rowsNow()).toEqual(['c1', 'c2']);
  expect(drawn.filter((d) => d.rows.some((id) => id !== 'c1' && id !== 'c2'))).toEqual([]);
  watch.disconnect();
  r.unmount();
  client.clear();
});

it('draws the rows of a refresh once, also when the list starts another read while they are drawn', async () => {
  const at = (min: number) => new Date(Date.now() - min * 60000).toISOString();
  let answer = [
    { id: 'c1', lastMessageAt: at(1) },
    { id: 'c2', lastMessageAt: at(2) },
  ];
  serveInbox(() => answer);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const r = await renderInbox(client);
  await settle();
  expect(r.byTestId('row-c1')).toBeTruthy();

  // a text came in: the refresh brings a new row, and while that row is drawn the list is read
  // again (the next text), which changes the query's state under the drawing
  const renders: string[] = [];
  mockRowDrawn = (id, shown) => {
    if (id !== 'c0') return;
    renders.push(shown ? 'shown' : 'drawn');
    if (!shown && renders.length === 1) void client.refetchQueries({ queryKey: ['sms', 'conversations'] });
  };
  answer = [{ id: 'c0', lastMessageAt: at(0) }, ...answer];
  await act(() => client.invalidateQueries({ queryKey: ['sms', 'conversations'] }));
  await settle();
  expect(r.byTestId('row-c0')).toBeTruthy();
  // drawn once before it showed: the drawing was not thrown away and done again in one go
  expect(renders.slice(0, renders.indexOf('shown') + 1)).toEqual(['drawn', 'shown']);
  r.unmount();
  client.clear();
});
