jest.mock('../frame', () => require('../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { InfiniteQueryObserver, type QueryClient } from '@tanstack/react-query';

import type { ListData, ThreadData } from '../cachePatches';
import { FakeInbox } from '../testing/fakeInbox';
import { resetStandIn, standIn } from '../testing/frameStandIn';
import { mountHook, testQueryClient } from '../testing/hookHost';
import type { SmsMessage } from '../types';
import { conversationListQuery } from './conversations';
import { withHeadRefresh } from './headRefresh';
import { smsKeys } from './keys';
import { threadQuery, useKeepNewestPage } from './messages';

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

/** An inbox on screen with `pages` pages loaded. */
async function inboxWith(pages: number) {
  const observer = new InfiniteQueryObserver(qc, conversationListQuery({}) as never);
  stops.push(observer.subscribe(() => undefined));
  await observer.refetch();
  for (let i = 1; i < pages; i++) await observer.fetchNextPage();
  return observer;
}

const listRows = () => qc.getQueryData<ListData>(smsKeys.list({}))!.pages.flat();
const liveRefresh = (key: readonly unknown[]) => withHeadRefresh(qc, key, () => qc.invalidateQueries({ queryKey: key }));

describe('a live refresh of the conversation list', () => {
  beforeEach(() => {
    service = new FakeInbox(260);
    standIn.route = (c) => service.route(c);
  });

  it.each<[string, (s: FakeInbox) => void, number]>([
    ['nothing new', () => undefined, 1],
    ['a text to a row on the sixth page', (s) => void s.text(s.ordered()[140].id, 'late reply'), 2],
    [
      'texts to thirty rows all over the list',
      (s) =>
        s
          .ordered()
          .filter((_, i) => i % 7 === 3)
          .slice(0, 30)
          .forEach((r, i) => void s.text(r.id, `text ${i}`)),
      3,
    ],
  ])('with eight pages loaded, %s: fetched from the top only, and the cache as a full refetch leaves it', async (_n, change, fetched) => {
    await inboxWith(8);
    change(service);
    const before = service.count('GET list');
    await liveRefresh(smsKeys.lists);
    expect(service.count('GET list') - before).toBe(fetched);
    const data = qc.getQueryData<ListData>(smsKeys.list({}))!;
    expect(data.pages).toHaveLength(8);
    expect(listRows()).toEqual(service.ordered().slice(0, 200));
  });

  it('fetches the last page from the service when the kept rows run short of it', async () => {
    await inboxWith(8);
    // a row gone from the top (read under the Unread filter, or deleted by a teammate)
    const gone = service.ordered()[3].id;
    service.rows = service.rows.filter((r) => r.id !== gone);
    const before = service.served.length;
    await liveRefresh(smsKeys.lists);
    expect(service.served.slice(before)).toEqual(['GET list first', 'GET list next']);
    expect(listRows()).toEqual(service.ordered().slice(0, 200));
  });

  it('after a write or a focus invalidated the list, refetches every page until one such refetch has landed', async () => {
    await inboxWith(5);
    service.text(service.ordered()[100].id, 'text');
    let before = service.count('GET list');
    // a write settles (the row it changed may be anywhere), and a text arrives before its refetch ends
    const full = qc.invalidateQueries({ queryKey: smsKeys.lists });
    await liveRefresh(smsKeys.lists);
    await full;
    expect(service.count('GET list') - before).toBeGreaterThanOrEqual(5);
    expect(listRows()).toEqual(service.ordered().slice(0, 125));
    before = service.count('GET list');
    await liveRefresh(smsKeys.lists);
    expect(service.count('GET list') - before).toBe(1);
  });

  it('a list kept off screen is only marked out of date', async () => {
    qc.setQueryData(smsKeys.list({ filter: 'unread' }), { pages: [[service.rows[0]]], pageParams: [undefined] });
    await liveRefresh(smsKeys.lists);
    expect(service.served).toEqual([]);
    expect(qc.getQueryState(smsKeys.list({ filter: 'unread' }))!.isInvalidated).toBe(true);
  });
});

describe('a live refresh of a thread', () => {
  it('with four pages loaded and a send on its way, fetches the newest pages only and drops the copy the service replaced', async () => {
    service = new FakeInbox(1, 210);
    standIn.route = (c) => service.route(c);
    const id = service.rows[0].id;
    const observer = new InfiniteQueryObserver(qc, threadQuery(id) as never);
    stops.push(observer.subscribe(() => undefined));
    await observer.refetch();
    for (let i = 1; i < 4; i++) await observer.fetchNextPage();
    const optimistic = { id: '-1767268800000', body: 'on its way', status: 'sending' } as SmsMessage;
    qc.setQueryData<ThreadData>(smsKeys.thread(id), (d) => ({
      ...d!,
      pages: d!.pages.map((p, i) => (i === 3 ? { ...p, messages: [...p.messages, optimistic] } : p)),
    }));
    service.text(id, 'new one');
    service.text(id, 'and another');
    const before = service.count('GET thread');
    await liveRefresh(smsKeys.thread(id));
    expect(service.count('GET thread') - before).toBe(2);
    const pages = qc.getQueryData<ThreadData>(smsKeys.thread(id))!.pages;
    expect(pages).toHaveLength(4);
    expect(pages.flatMap((p) => p.messages)).toEqual(service.newestFirst(id).slice(0, 200));
    // the last page ends on an older message, so paging back goes on from there
    expect(observer.getCurrentResult().hasNextPage).toBe(true);
  });

  it('back at the newest, keeps the newest page and the sends on their way; paging back loads the older pages again', async () => {
    service = new FakeInbox(1, 210);
    standIn.route = (c) => service.route(c);
    const id = service.rows[0].id;
    const observer = new InfiniteQueryObserver(qc, threadQuery(id) as never);
    stops.push(observer.subscribe(() => undefined));
    await observer.refetch();
    for (let i = 1; i < 4; i++) await observer.fetchNextPage();
    const optimistic = { id: '-1767268800000', body: 'on its way', status: 'sending' } as SmsMessage;
    qc.setQueryData<ThreadData>(smsKeys.thread(id), (d) => ({
      ...d!,
      pages: d!.pages.map((p, i) => (i === 3 ? { ...p, messages: [...p.messages, optimistic] } : p)),
    }));
    const h = await mountHook(() => useKeepNewestPage(id), qc);
    h.result.current();
    const pages = qc.getQueryData<ThreadData>(smsKeys.thread(id))!.pages;
    expect(pages.map((p) => p.messages.length)).toEqual([51]);
    expect(pages[0].messages.at(-1)).toBe(optimistic);
    await observer.fetchNextPage();
    expect(qc.getQueryData<ThreadData>(smsKeys.thread(id))!.pages[1].messages).toEqual(service.newestFirst(id).slice(50, 100));
    h.unmount();
  });
});
