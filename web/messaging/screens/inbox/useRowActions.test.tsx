// Opening a conversation from the inbox: the thread's read starts with the press, and the screen's
// own query takes that read's answer instead of asking again.
jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
const mockPush = jest.fn();
jest.mock('expo-router', () => ({ useRouter: () => ({ push: mockPush }) }));

import { QueryClient } from '@tanstack/react-query';
import { act } from 'react';

import { useConversationMessages } from '../../queries/messages';
import { FakeInbox } from '../../testing/fakeInbox';
import { resetStandIn, standIn } from '../../testing/frameStandIn';
import { mountHook } from '../../testing/hookHost';
import { useRowActions } from './useRowActions';

let service: FakeInbox;
/** Thread reads wait here until let go. */
let held: (() => void)[];

beforeEach(() => {
  resetStandIn();
  mockPush.mockReset();
  service = new FakeInbox(3, 60);
  held = [];
  standIn.route = async (c) => {
    if (c.path.startsWith('/v2/portal/messages/conversations/')) await new Promise<void>((r) => held.push(r));
    return service.route(c);
  };
});

// as the app's cache is set up: answers fresh for 30 s
const appClient = () => new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 30000 }, mutations: { retry: false } } });
const threadReads = () => service.count('GET thread');

it.each([
  ['not in the cache', false],
  ['in the cache and out of date', true],
])('a press on a conversation %s reads its thread before the screen mounts, and the screen reads it no second time', async (_n, cached) => {
  const qc = appClient();
  const row = service.rows[0];
  if (cached) {
    qc.setQueryData(['sms', 'messages', row.id], { pages: [{ conversation: {}, contact: {}, messages: [] }], pageParams: [undefined] });
    await act(() => qc.invalidateQueries({ queryKey: ['sms', 'messages', row.id], refetchType: 'none' }));
  }
  const inbox = await mountHook(() => useRowActions(() => undefined), qc);
  await act(async () => inbox.result.current.open(row));
  expect(mockPush).toHaveBeenCalledWith(`/sms/${encodeURIComponent(row.id)}`);
  // the read is on its way while the screen is not there yet
  expect(standIn.calls.filter((c) => c.path.startsWith('/v2/portal/messages/conversations/'))).toHaveLength(1);

  const screen = await mountHook(() => useConversationMessages(row.id), qc);
  // the held read lets go; a few turns of the event loop bring its answer to the screen
  for (let i = 0; i < 50 && screen.result.current.data?.pages[0].messages.length !== 50; i++) {
    await act(async () => {
      held.splice(0).forEach((r) => r());
      await new Promise((r) => setTimeout(r, 0));
    });
  }
  expect(screen.result.current.data?.pages[0].messages).toHaveLength(50);
  expect(threadReads()).toBe(1);
  screen.unmount();
  inbox.unmount();
  qc.clear();
});
