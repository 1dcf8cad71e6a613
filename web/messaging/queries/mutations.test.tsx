jest.mock('../frame', () => require('../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { InfiniteQueryObserver } from '@tanstack/react-query';
import { act } from 'react';

import type { ListData, ThreadData } from '../cachePatches';
import { FakeInbox } from '../testing/fakeInbox';
import { apiError, resetStandIn, standIn, timeoutError } from '../testing/frameStandIn';
import { mountHook } from '../testing/hookHost';
import type { Conversation, SmsMessage } from '../types';
import {
  useArchiveConversation,
  useBlockContact,
  useDeleteConversation,
  conversationListQuery,
  useConversationsUnread,
  useMarkAsUnread,
  useToggleStar,
} from './conversations';
import { withHeadRefresh } from './headRefresh';
import { smsKeys } from './keys';
import { useSendMessage } from './messages';

const ID = '+15125550123:+15125550100';
const row = (id: string, extra: Partial<Conversation> = {}) =>
  ({
    id,
    contactId: `ct_${id}`,
    contactRecordId: `ct_${id}`,
    contactPhone: `+1${id}`,
    unreadCount: 0,
    isArchived: false,
    isBlocked: false,
    isStarred: false,
    tags: [],
    ...extra,
  }) as Conversation;
const list = (...pages: Conversation[][]): ListData => ({ pages, pageParams: pages.map(() => undefined) });

function seedLists(qc: import('@tanstack/react-query').QueryClient) {
  qc.setQueryData(smsKeys.list({}), list([row('a'), row('b', { unreadCount: 3 })], [row('c')]));
  qc.setQueryData(smsKeys.list({ filter: 'unread' }), list([row('b', { unreadCount: 3 })]));
  qc.setQueryData(smsKeys.list({ search: 'x' }), { pages: undefined } as unknown as ListData);
}
const rowsOf = (qc: import('@tanstack/react-query').QueryClient, filters = {}) =>
  qc.getQueryData<ListData>(smsKeys.list(filters))!.pages.flat();

let answer: () => Promise<unknown>;
beforeEach(() => {
  resetStandIn();
  answer = async () => ({ data: {} });
  standIn.route = () => answer();
});

async function run<V>(mutate: (v: V) => Promise<unknown>, v: V) {
  let out: unknown;
  await act(async () => {
    out = await mutate(v).catch((e: unknown) => e);
  });
  return out;
}

describe('optimistic list patches', () => {
  it.each([
    ['archive', () => useArchiveConversation(), { conversationId: 'b', archived: true }, (r: Conversation) => r.isArchived, true],
    ['mark unread keeps 3 at 3', () => useMarkAsUnread(), 'b', (r: Conversation) => r.unreadCount, 3],
    ['mark unread raises 0 to 1', () => useMarkAsUnread(), 'a', (r: Conversation) => r.unreadCount, 1],
  ] as const)('%s patches every cached list and rolls back on failure', async (_n, hook, vars, read, value) => {
    const h = await mountHook(hook as () => ReturnType<typeof useArchiveConversation>);
    seedLists(h.qc);
    const id = typeof vars === 'string' ? vars : (vars as { conversationId: string }).conversationId;
    let release!: (v: unknown) => void;
    answer = () => new Promise((_, reject) => (release = reject));
    let done!: Promise<unknown>;
    await act(async () => {
      done = (h.result.current.mutateAsync as (v: unknown) => Promise<unknown>)(vars).catch((e) => e);
      await Promise.resolve();
    });
    await h.flush();
    for (const f of [{}, { filter: 'unread' }]) {
      const r = rowsOf(h.qc, f).find((x) => x.id === id);
      if (r) expect(read(r)).toBe(value);
    }
    await act(async () => {
      release(apiError(500, 'DEVSTACK_500'));
      await done;
    });
    expect(rowsOf(h.qc)).toEqual(list([row('a'), row('b', { unreadCount: 3 })], [row('c')]).pages.flat());
    expect(h.qc.getQueryData<ListData>(smsKeys.list({ search: 'x' }))).toEqual({ pages: undefined });
    h.unmount();
  });

  it('delete removes the row from every page and puts it back in place on failure', async () => {
    const h = await mountHook(() => useDeleteConversation());
    seedLists(h.qc);
    answer = async () => {
      expect(rowsOf(h.qc).map((r) => r.id)).toEqual(['a', 'c']);
      expect(rowsOf(h.qc, { filter: 'unread' })).toEqual([]);
      throw apiError(503, 'x');
    };
    await run(h.result.current.mutateAsync, 'b');
    expect(rowsOf(h.qc).map((r) => r.id)).toEqual(['a', 'b', 'c']);
    expect(standIn.calls.map((c) => `${c.method} ${c.path}`)).toEqual(['DELETE /v2/portal/messages/conversations/b']);
    h.unmount();
  });

  it('a failed block puts back only its own change, not an earlier block still pending', async () => {
    const h = await mountHook(() => useBlockContact());
    seedLists(h.qc);
    const releases: Record<string, (ok: boolean) => void> = {};
    standIn.route = (call) =>
      new Promise((resolve, reject) => {
        const key = call.path.includes('ct_a') ? 'a' : 'b';
        releases[key] = (ok) => (ok ? resolve({ data: {} }) : reject(apiError(500, 'x')));
      });
    let first!: Promise<unknown>;
    let second!: Promise<unknown>;
    await act(async () => {
      first = h.result.current.mutateAsync({ contactId: 'ct_a', blocked: true, contactPhone: '+1a' }).catch((e) => e);
      await Promise.resolve();
    });
    await h.flush();
    await act(async () => {
      second = h.result.current.mutateAsync({ contactId: 'ct_b', blocked: true, contactPhone: '+1b' }).catch((e) => e);
      await Promise.resolve();
    });
    await h.flush();
    expect(
      rowsOf(h.qc)
        .filter((r) => r.isBlocked)
        .map((r) => r.id),
    ).toEqual(['a', 'b']);
    await act(async () => {
      releases.b(false);
      await second;
    });
    // b's failure leaves a's pending block alone
    expect(
      rowsOf(h.qc)
        .filter((r) => r.isBlocked)
        .map((r) => r.id),
    ).toEqual(['a']);
    expect(rowsOf(h.qc, { filter: 'unread' })[0].isBlocked).toBe(false);
    await act(async () => {
      releases.a(true);
      await first;
    });
    expect(standIn.calls.map((c) => c.path)).toEqual(['/v2/portal/contacts/ct_a/block', '/v2/portal/contacts/ct_b/block']);
    h.unmount();
  });

  it('a failed re-block of an already blocked number leaves the local block in place', async () => {
    const h = await mountHook(() => useBlockContact());
    seedLists(h.qc);
    standIn.blocked.add('15125550123');
    answer = async () => {
      throw apiError(500, 'x');
    };
    await run(h.result.current.mutateAsync, { contactId: 'ct_zz', blocked: true, contactPhone: '+15125550123' });
    expect(standIn.blocked.has('15125550123')).toBe(true);
    h.unmount();
  });

  it('blocking by phone marks every row with that number, whatever its ids', async () => {
    const h = await mountHook(() => useBlockContact());
    h.qc.setQueryData(smsKeys.list({}), list([row('a', { contactId: 'x', contactRecordId: 'y', contactPhone: '+15125550123' }), row('b')]));
    let seen: Conversation[] = [];
    answer = async () => {
      seen = rowsOf(h.qc);
      return { data: {} };
    };
    await run(h.result.current.mutateAsync, { contactId: 'ct_other', blocked: true, contactPhone: '+15125550123' });
    expect(seen.map((r) => r.isBlocked)).toEqual([true, false]);
    h.unmount();
  });

  it('star flips the thread and the rows and restores both on failure', async () => {
    const h = await mountHook(() => useToggleStar());
    seedLists(h.qc);
    h.qc.setQueryData<ThreadData>(smsKeys.thread('a'), {
      pages: [{ conversation: { isStarred: false }, contact: {}, messages: [] } as never],
      pageParams: [undefined],
    });
    answer = async () => {
      expect(h.qc.getQueryData<ThreadData>(smsKeys.thread('a'))!.pages[0].conversation.isStarred).toBe(true);
      expect(rowsOf(h.qc).find((r) => r.id === 'a')!.isStarred).toBe(true);
      throw apiError(500, 'x');
    };
    await run(h.result.current.mutateAsync, 'a');
    expect(h.qc.getQueryData<ThreadData>(smsKeys.thread('a'))!.pages[0].conversation.isStarred).toBe(false);
    expect(rowsOf(h.qc).find((r) => r.id === 'a')!.isStarred).toBe(false);
    h.unmount();
  });
});

describe('optimistic send', () => {
  const msg = (id: string, extra: Partial<SmsMessage> = {}) =>
    ({ id, direction: 'inbound', from: '+15125550123', to: '+15125550100', createdAt: '2026-01-05T10:00:00Z', ...extra }) as SmsMessage;
  const thread = (messages: SmsMessage[]): ThreadData => ({
    pages: [
      { conversation: {} as never, contact: { phoneNumber: '+15125550123' } as never, messages },
      { conversation: {} as never, contact: {} as never, messages: [msg('old')] },
    ],
    pageParams: [undefined, undefined],
  });
  const lastPage = (h: { qc: import('@tanstack/react-query').QueryClient }) =>
    h.qc.getQueryData<ThreadData>(smsKeys.thread(ID))!.pages.at(-1)!.messages;

  it('appends to the last page with from/to of the template, and marks a timed-out send failed with its key', async () => {
    const h = await mountHook(() => useSendMessage());
    // the template is the last message of the first page; the service lists a page newest first
    h.qc.setQueryData(
      smsKeys.thread(ID),
      thread([
        msg('m2'),
        msg('m1', {
          direction: 'outbound',
          from: '+15125550101',
          to: '+15125550123',
          fromPhoneNumber: '+15125550101',
          toPhoneNumber: '+15125550123',
        }),
      ]),
    );
    answer = async () => {
      throw timeoutError();
    };
    await run(h.result.current.mutateAsync, { conversationId: ID, body: 'hi', idempotencyKey: 'k1' });
    const sent = lastPage(h).at(-1)!;
    expect(sent).toMatchObject({
      direction: 'outbound',
      from: '+15125550101',
      to: '+15125550123',
      fromPhoneNumber: '+15125550101',
      toPhoneNumber: '+15125550123',
      status: 'failed',
      sendOutcomeUnconfirmed: true,
      idempotencyKey: 'k1',
      body: 'hi',
    });
    expect(sent.id.startsWith('-')).toBe(true);
    expect(standIn.calls[0]).toMatchObject({
      path: '/v2/portal/messages/conversations/%2B15125550123%3A%2B15125550100/send',
      headers: { 'Idempotency-Key': 'k1' },
      body: { message: 'hi' },
    });
    h.unmount();
  });

  it.each([
    // a text that came in faces outwards: the contact it came from is the one written to
    [
      'an inbound template',
      [msg('m1', { fromPhoneNumber: '+15125550123', toPhoneNumber: '+15125550100' })],
      ['+15125550100', '+15125550123'],
    ],
    // nothing to copy: the conversation's own numbers
    ['an empty first page', [], ['+15125550100', '+15125550123']],
  ])('takes from and to from %s', async (_n, messages, [from, to]) => {
    const h = await mountHook(() => useSendMessage());
    h.qc.setQueryData(smsKeys.thread(ID), thread(messages as SmsMessage[]));
    answer = () => new Promise(() => undefined);
    await act(async () => {
      void h.result.current.mutateAsync({ conversationId: ID, body: 'hi' });
      await Promise.resolve();
    });
    await h.flush();
    expect(lastPage(h).at(-1)).toMatchObject({ from, to, fromPhoneNumber: from, toPhoneNumber: to });
    h.unmount();
  });

  it('gives two sends in one millisecond different ids; a note starts delivered', async () => {
    const h = await mountHook(() => useSendMessage());
    h.qc.setQueryData(smsKeys.thread(ID), thread([]));
    const now = jest.spyOn(Date, 'now').mockReturnValue(1_800_000_000_000);
    answer = () => new Promise(() => undefined);
    await act(async () => {
      void h.result.current.mutateAsync({ conversationId: ID, body: 'one' });
      void h.result.current.mutateAsync({ conversationId: ID, body: 'two', isInternalNote: true, mentions: ['u1'] });
      await Promise.resolve();
    });
    await h.flush();
    now.mockRestore();
    const added = lastPage(h).filter((m) => m.id.startsWith('-'));
    expect(added).toHaveLength(2);
    expect(new Set(added.map((m) => m.id)).size).toBe(2);
    expect(added.map((m) => m.status)).toEqual(['sending', 'delivered']);
    h.unmount();
  });

  it('a 409 in progress counts as sent and refreshes 4 s later; an uncached thread gets no copy', async () => {
    jest.useFakeTimers();
    const h = await mountHook(() => useSendMessage());
    const spy = jest.spyOn(h.qc, 'invalidateQueries');
    answer = async () => {
      throw apiError(409, 'IDEMPOTENCY_IN_PROGRESS', 'still sending');
    };
    await run(h.result.current.mutateAsync, { conversationId: ID, body: 'hi', idempotencyKey: 'k' });
    expect(h.qc.getQueryData(smsKeys.thread(ID))).toBeUndefined();
    expect(spy).not.toHaveBeenCalled();
    await act(async () => {
      jest.advanceTimersByTime(4000);
    });
    expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([smsKeys.thread(ID), smsKeys.lists]);
    jest.useRealTimers();
    h.unmount();
  });

  it('sends images as a multipart form in order', async () => {
    const h = await mountHook(() => useSendMessage());
    await run(h.result.current.mutateAsync, {
      conversationId: ID,
      body: 'pics',
      media: [
        { uri: 'blob:1', name: 'a.png', type: 'image/png', file: new Blob(['a']) },
        { uri: 'blob:2', name: 'b.jpg', type: 'image/jpeg', file: new Blob(['b']) },
      ],
    });
    const form = standIn.calls[0].body as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect([...form.keys()]).toEqual(['message', 'media', 'media']);
    expect((form.getAll('media') as File[]).map((f) => f.name)).toEqual(['a.png', 'b.jpg']);
    h.unmount();
  });
});

describe('the Messages badge', () => {
  // The query cache tells its observers on a later turn of the event loop: the badge is read once
  // that turn has come, or after 20 turns at most.
  async function badgeOnceSettled(h: { result: { current: { badge: number } } }, expected: number) {
    for (let i = 0; i < 20 && h.result.current.badge !== expected; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
    return h.result.current.badge;
  }

  it('follows the loaded pages through a live refresh, an optimistic mark and its refetch', async () => {
    const service = new FakeInbox(60);
    standIn.route = (c) => service.route(c);
    // unread before the inbox loads: one on the first page, one on the third
    for (const r of [service.ordered()[5], service.ordered()[55]]) service.text(r.id, 'unread');
    const h = await mountHook(() => ({ badge: useConversationsUnread(), unread: useMarkAsUnread() }));
    const observer = new InfiniteQueryObserver(h.qc, conversationListQuery({}) as never);
    const stop = observer.subscribe(() => undefined);
    await act(async () => {
      await observer.refetch();
      await observer.fetchNextPage();
      await observer.fetchNextPage();
    });
    expect(h.qc.getQueryData<ListData>(smsKeys.list({}))!.pages).toHaveLength(3);
    expect(await badgeOnceSettled(h, 2)).toBe(2);

    // a text to a row on the last page: the refresh fetches the top and keeps the other rows
    service.text(service.ordered()[50].id, 'late');
    await act(() => withHeadRefresh(h.qc, smsKeys.lists, () => h.qc.invalidateQueries({ queryKey: smsKeys.lists })));
    expect(await badgeOnceSettled(h, 3)).toBe(3);

    // marked unread: at once in the cache, and still so once the service's answer is in
    const read = service.ordered()[30].id;
    await run((id: string) => h.result.current.unread.mutateAsync(id), read);
    await h.flush();
    expect(await badgeOnceSettled(h, 4)).toBe(4);
    stop();
    h.unmount();
  });
});
