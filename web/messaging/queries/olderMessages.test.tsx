jest.mock('../frame', () => require('../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import type { QueryClient } from '@tanstack/react-query';
import { act } from 'react';

import { liveRefreshOf } from '../liveRefresh';
import { FakeInbox } from '../testing/fakeInbox';
import { resetStandIn, standIn } from '../testing/frameStandIn';
import { mountHook, testQueryClient } from '../testing/hookHost';
import { smsKeys } from './keys';
import { useConversationMessages, useOlderMessages } from './messages';

// The reader at the top of a thread asks for the older page while texts come in, each with a live
// refresh of the thread: the two fetches meet, and neither the page nor the text may be lost.
let service: FakeInbox;
let qc: QueryClient;
let id: string;
/** Thread requests wait here while it is shut. */
let gate: { shut: boolean; waiting: (() => void)[] };

beforeEach(() => {
  resetStandIn();
  qc = testQueryClient();
  service = new FakeInbox(1, 210);
  id = service.rows[0].id;
  gate = { shut: false, waiting: [] };
  standIn.route = async (c) => {
    if (gate.shut && c.path.startsWith('/v2/portal/messages/conversations/')) await new Promise<void>((r) => gate.waiting.push(r));
    return service.route(c);
  };
});
afterEach(() => qc.clear());

const open = () => gate.waiting.splice(0).forEach((r) => ((gate.shut = false), r()));
const pages = () => qc.getQueryData<{ pages: { messages: { id: string; body: string }[] }[] }>(smsKeys.thread(id))?.pages ?? [];

async function openThread() {
  const h = await mountHook(() => {
    const thread = useConversationMessages(id);
    return { thread, older: useOlderMessages(thread) };
  }, qc);
  const until = async (what: string, ok: () => boolean) => {
    // the live refresh starts from a timer of its own: real turns of the event loop, a few at most
    for (let i = 0; i < 200 && !ok(); i++) {
      await act(() => new Promise((r) => setTimeout(r, 5)));
    }
    if (!ok())
      throw new Error(
        `never: ${what} (${h.result.current.thread.status} ${h.result.current.thread.hasNextPage} ${pages().length} ${String(h.result.current.thread.error)})`,
      );
  };
  await until('the first page', () => pages().length === 1 && h.result.current.thread.hasNextPage);
  return { h, until };
}

describe('the older page of a thread that texts come into', () => {
  it.each([
    ['while a refresh for a new text is under way', 'refresh first'],
    ['and a new text refreshes the thread while the page is on its way', 'page first'],
  ])('asked for %s: the page comes, and the new text is shown at the newest end', async (_n, order) => {
    const { h, until } = await openThread();
    gate.shut = true;
    const text = service.text(id, 'Just came in');
    if (order === 'refresh first') {
      liveRefreshOf(qc).thread(id);
      await until('the refresh to be asked', () => gate.waiting.length === 1);
      act(() => h.result.current.older.loadOlder());
    } else {
      act(() => h.result.current.older.loadOlder());
      await until('the page to be asked', () => gate.waiting.length === 1);
      liveRefreshOf(qc).thread(id);
      await until('the refresh to be asked', () => gate.waiting.length === 2);
    }
    await h.flush();
    expect(h.result.current.older.loadingOlder).toBe(true);
    open();

    await until('the older page', () => pages().length === 2 && !h.result.current.older.loadingOlder);
    await until('the new text', () => pages()[0].messages[0]?.id === text.id);
    expect(pages().flatMap((p) => p.messages.map((m) => m.id))).toEqual(
      service
        .newestFirst(id)
        .slice(0, 100)
        .map((m) => m.id),
    );
    expect(h.result.current.thread.hasNextPage).toBe(true);
    h.unmount();
  });
});
