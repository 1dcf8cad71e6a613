jest.mock('../frame', () => require('../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { InfiniteQueryObserver, type QueryClient } from '@tanstack/react-query';

import type { ListData, ThreadData } from '../cachePatches';
import { FakeInbox } from '../testing/fakeInbox';
import { resetStandIn, standIn } from '../testing/frameStandIn';
import { testQueryClient } from '../testing/hookHost';
import type { Conversation, SmsMessage } from '../types';
import { conversationListQuery, shareConversationPages } from './conversations';
import { withHeadRefresh } from './headRefresh';
import { smsKeys } from './keys';
import { threadQuery } from './messages';

let service: FakeInbox;
let qc: QueryClient;
const stops: (() => void)[] = [];

beforeEach(() => {
  resetStandIn();
  qc = testQueryClient();
});
afterEach(() => {
  stops.splice(0).forEach((s) => s());
  qc.clear();
});

async function onScreen(options: object, pages: number) {
  const observer = new InfiniteQueryObserver(qc, options as never);
  stops.push(observer.subscribe(() => undefined));
  await observer.refetch();
  for (let i = 1; i < pages; i++) await observer.fetchNextPage();
  return observer;
}

const liveRefresh = (key: readonly unknown[]) => withHeadRefresh(qc, key, () => qc.invalidateQueries({ queryKey: key }));
const listRows = () => qc.getQueryData<ListData>(smsKeys.list({}))!.pages.flat();
const byId = <T extends { id: string }>(rows: T[]) => new Map(rows.map((r) => [r.id, r]));

describe('the conversation list keeps its unchanged rows across answers', () => {
  beforeEach(() => {
    service = new FakeInbox(260);
    standIn.route = (c) => service.route(c);
  });

  it.each<[string, (s: FakeInbox) => string[], (key: readonly unknown[]) => Promise<unknown>]>([
    [
      'a text moves a row of the sixth page to the top (live refresh)',
      (s) => [s.ordered()[140].id].map((id) => (s.text(id, 'late reply'), id)),
      liveRefresh,
    ],
    [
      'texts to rows on three pages (live refresh)',
      (s) => [s.ordered()[3].id, s.ordered()[60].id, s.ordered()[170].id].map((id, i) => (s.text(id, `text ${i}`), id)),
      liveRefresh,
    ],
    [
      'a text, every page fetched again (a write settled)',
      (s) => [s.ordered()[90].id].map((id) => (s.text(id, 'reply'), id)),
      (key) => qc.invalidateQueries({ queryKey: key }),
    ],
  ])('%s: only the changed rows are new objects, in the service order', async (_n, change, refresh) => {
    await onScreen(conversationListQuery({}), 8);
    const before = byId(listRows());
    const changed = change(service);
    await refresh(smsKeys.lists);
    const after = listRows();
    expect(after).toEqual(service.ordered().slice(0, 200));
    for (const row of after) {
      if (changed.includes(row.id)) expect(row).not.toBe(before.get(row.id));
      else expect(row).toBe(before.get(row.id));
    }
  });

  it('an answer with nothing new leaves the cached data itself', async () => {
    await onScreen(conversationListQuery({}), 4);
    const before = qc.getQueryData<ListData>(smsKeys.list({}));
    await qc.invalidateQueries({ queryKey: smsKeys.lists });
    expect(qc.getQueryData(smsKeys.list({}))).toBe(before);
  });

  it('a row gone from the service is gone from the pages, and a changed field shares the rest of its row', () => {
    const row = (id: string, extra: Partial<Conversation> = {}) =>
      ({ id, lastMessage: `hi ${id}`, tags: ['a', 'b'], ...extra }) as Conversation;
    const old = {
      pages: [
        [row('1'), row('2'), row('3')],
        [row('4'), row('5')],
      ],
      pageParams: [undefined, 'c3'],
    };
    const next = { pages: [[row('2', { lastMessage: 'new' }), row('1'), row('4')], [row('5')]], pageParams: [undefined, 'c4'] };
    const shared = shareConversationPages(old, next) as typeof old;
    expect(shared).toEqual(next);
    expect(shared.pages[0][1]).toBe(old.pages[0][0]);
    expect(shared.pages[0][2]).toBe(old.pages[1][0]);
    expect(shared.pages[1][0]).toBe(old.pages[1][1]);
    expect(shared.pages[0][0]).not.toBe(old.pages[0][1]);
    expect(shared.pages[0][0].tags).toBe(old.pages[0][1].tags);
  });
});

describe('a thread keeps its unchanged messages across answers', () => {
  it('two texts with four pages loaded: the older messages and the conversation fields stay the same objects', async () => {
    service = new FakeInbox(1, 210);
    standIn.route = (c) => service.route(c);
    const id = service.rows[0].id;
    await onScreen(threadQuery(id), 4);
    const beforeData = qc.getQueryData<ThreadData>(smsKeys.thread(id))!;
    const before = byId(beforeData.pages.flatMap((p) => p.messages));
    const texts = [service.text(id, 'new one'), service.text(id, 'and another')].map((m) => m.id);
    await liveRefresh(smsKeys.thread(id));
    const data = qc.getQueryData<ThreadData>(smsKeys.thread(id))!;
    const messages = data.pages.flatMap((p) => p.messages);
    expect(messages).toEqual(service.newestFirst(id).slice(0, 200));
    for (const m of messages as SmsMessage[]) {
      if (texts.includes(m.id)) expect(before.has(m.id)).toBe(false);
      else expect(m).toBe(before.get(m.id));
    }
    expect(data.pages[1].contact).toBe(beforeData.pages[1].contact);
  });
});
