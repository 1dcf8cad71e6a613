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
jest.mock('./inbox/ConversationRow', () => ({
  ConversationRow: ({ conversation }: { conversation: { id: string } }) => {
    const { Text } = require('react-native');
    return <Text testID={`row-${conversation.id}`}>{conversation.id}</Text>;
  },
}));

beforeEach(() => {
  resetStandIn();
  standIn.route = ({ path }) =>
    path.startsWith('/v2/portal/account/me/phone-access')
      ? { data: { phones: [{ id: 'p1', number: '+15125550100', messagingEnabled: true }] } }
      : path.startsWith('/v2/portal/messages/conversations')
        ? { data: [{ id: 'c1', lastMessageAt: new Date().toISOString(), remoteNumber: '+15125550145' }] }
        : { data: null };
});

// The query cache notifies on a zero-delay timer: turns of the timer queue, not a span of time, let
// the fetches and the renders they cause run, however slow the machine.
async function settle() {
  for (let turn = 0; turn < 5; turn++) await act(async () => new Promise((res) => setTimeout(res, 0)));
}

it('reads the conversations again on the reload shortcut inside the list', async () => {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const r = await renderScreen(
    <QueryClientProvider client={client}>
      <SmsInboxScreen />
    </QueryClientProvider>,
  );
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
