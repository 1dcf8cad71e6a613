jest.mock('./frame', () => require('./testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { InfiniteQueryObserver, type QueryClient } from '@tanstack/react-query';
import { act } from 'react';

import type { ListData, ThreadData } from './cachePatches';
import { LIVE_WINDOW_MS } from './liveRefresh';
import { conversationListQuery } from './queries/conversations';
import { smsKeys } from './queries/keys';
import { threadQuery } from './queries/messages';
import { handleInbound, handleSent, handleStatus, matchesOpenConversation } from './socketEvents';
import { FakeInbox } from './testing/fakeInbox';
import { resetStandIn, standIn } from './testing/frameStandIn';
import { mountHook, testQueryClient } from './testing/hookHost';
import type { SmsMessage } from './types';
import { usePinnedConversations } from './usePinnedConversations';

const ID = '+15125550123:+15125550100';
const thread = (ids: string[]): ThreadData => ({
  pages: [{ conversation: {} as never, contact: {} as never, messages: ids.map((id) => ({ id, status: 'sent' }) as SmsMessage) }],
  pageParams: [undefined],
});

beforeEach(resetStandIn);

describe('socket events', () => {
  const open = { conversationId: ID, focused: true, contactPhone: '+15125550123' };
  beforeEach(() => jest.useFakeTimers());
  afterEach(() => jest.useRealTimers());
  /** Past the gathering window, and the requests it started. */
  const windowPassed = async () => {
    await act(async () => {
      await jest.advanceTimersByTimeAsync(LIVE_WINDOW_MS + 1);
    });
  };

  it.each([
    ['the same id', { conversationId: ID }, true],
    [
      'the same contact and business number written differently',
      { conversationId: 'other', contactPhone: '+15125550123', to: '+15125550100' },
      true,
    ],
    ['another business number', { conversationId: 'other', contactPhone: '+15125550123', to: '+15125550199' }, false],
    ['no payload', undefined, false],
  ])('matching by %s', (_n, payload, match) => {
    expect(matchesOpenConversation(open, payload)).toBe(match);
  });

  it('patches a cached message status in place without a fetch, else invalidates every thread', async () => {
    const qc = testQueryClient();
    qc.setQueryData(smsKeys.thread(ID), thread(['m1', 'm2']));
    const spy = jest.spyOn(qc, 'invalidateQueries');
    handleStatus(qc, open, { conversationId: ID, messageId: 'm2', status: 'undelivered', errorCode: '30007' });
    await windowPassed();
    expect(qc.getQueryData<ThreadData>(smsKeys.thread(ID))!.pages[0].messages[1]).toEqual({
      id: 'm2',
      status: 'undelivered',
      error_code: '30007',
    });
    expect(spy).not.toHaveBeenCalled();
    handleStatus(qc, open, { conversationId: ID, messageId: 'gone', status: 'sent' });
    await windowPassed();
    expect(spy).toHaveBeenCalledWith({ queryKey: smsKeys.threads });
    spy.mockClear();
    handleStatus(qc, { conversationId: null, focused: true, contactPhone: null }, { messageId: 'm1', status: 'sent' });
    await windowPassed();
    expect(spy).not.toHaveBeenCalled();
  });

  it('an arrival for a conversation not on screen leaves its kept thread out of date, fetching nothing', async () => {
    const qc = testQueryClient();
    qc.setQueryData(smsKeys.thread(ID), thread(['m1']));
    qc.setQueryData(smsKeys.thread('other'), thread(['o1']));
    handleInbound(
      qc,
      { conversationId: null, focused: true, contactPhone: null },
      { conversationId: ID, contactPhone: '+15125550123', to: '+15125550100' },
    );
    await windowPassed();
    expect(qc.getQueryState(smsKeys.thread(ID))!.isInvalidated).toBe(true);
    expect(qc.getQueryState(smsKeys.thread('other'))!.isInvalidated).toBe(false);
    expect(standIn.calls).toEqual([]);
  });

  it('marks an arrival read only while the conversation is focused', async () => {
    const qc = testQueryClient();
    handleInbound(qc, { ...open, focused: false }, { conversationId: ID });
    await windowPassed();
    expect(standIn.calls).toEqual([]);
    handleInbound(qc, open, { conversationId: ID });
    await windowPassed();
    expect(standIn.calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      `POST /v2/portal/messages/conversations/${encodeURIComponent(ID)}/read`,
    ]);
  });
});

describe('a burst of events', () => {
  let service: FakeInbox;
  let qc: QueryClient;
  const stops: (() => void)[] = [];
  beforeEach(() => {
    jest.useFakeTimers();
    service = new FakeInbox(120, 30);
    service.delayMs = 40;
    standIn.route = (c) => service.route(c);
    qc = testQueryClient();
  });
  afterEach(() => {
    stops.splice(0).forEach((s) => s());
    qc.clear();
    jest.useRealTimers();
  });
  const settle = async (ms = 3000) => {
    await act(async () => {
      await jest.advanceTimersByTimeAsync(ms);
    });
  };
  /** The inbox (two pages) and the open conversation on screen. */
  async function onScreen(openId: string) {
    const list = new InfiniteQueryObserver(qc, conversationListQuery({}) as never);
    const convo = new InfiniteQueryObserver(qc, threadQuery(openId) as never);
    stops.push(
      list.subscribe(() => undefined),
      convo.subscribe(() => undefined),
    );
    await settle(500);
    await act(async () => {
      void list.fetchNextPage();
      await jest.advanceTimersByTimeAsync(500);
    });
    service.served = [];
  }
  const listRows = () => qc.getQueryData<ListData>(smsKeys.list({}))!.pages.flat();

  it('of texts, sends and status changes at once: one refetch of each query and one read mark, and every effect kept', async () => {
    const openId = service.rows[0].id;
    await onScreen(openId);
    const openNow = { conversationId: openId, focused: true, contactPhone: service.rows[0].contactPhone };
    const outbound = service.messages.get(openId)![28];
    // 200 texts to 40 conversations, every eighth to the open one, with status changes between
    for (let i = 0; i < 200; i++) {
      const to = i % 8 === 0 ? openId : service.ordered()[(i * 7) % 100].id;
      service.text(to, `text ${i}`);
      handleInbound(qc, openNow, { conversationId: to });
      if (i % 50 === 0) {
        const status = i === 150 ? 'failed' : 'sent';
        service.setStatus(openId, outbound.id, status);
        handleStatus(qc, openNow, { conversationId: openId, messageId: outbound.id, status });
      }
    }
    handleSent(qc);
    await settle();
    // one refresh of the list (its first pages), one of the thread, one read mark, and the list once more after it
    expect(service.served.filter((s) => s.startsWith('POST'))).toEqual([`POST read ${openId}`]);
    expect(service.count('GET thread')).toBe(1);
    expect(service.count('GET list first')).toBe(2);
    expect(service.count('GET list')).toBeLessThanOrEqual(2 * 2);
    // every text is in the list and the thread; the open one is read; the last status is the one kept
    expect(listRows()).toEqual(service.ordered().slice(0, 50));
    expect(listRows().find((r) => r.id === openId)!.unreadCount).toBe(0);
    const messages = qc.getQueryData<ThreadData>(smsKeys.thread(openId))!.pages.flatMap((p) => p.messages);
    expect(messages).toEqual(service.newestFirst(openId).slice(0, 50));
    expect(messages.find((m) => m.id === outbound.id)!.status).toBe('failed');
  });

  it('spread over two seconds: a refresh per window at most, none begun while one is under way, the last text shown', async () => {
    const openId = service.rows[0].id;
    await onScreen(openId);
    const openNow = { conversationId: openId, focused: true, contactPhone: null };
    for (let i = 0; i < 100; i++) {
      const to = service.ordered()[(i * 13) % 90].id;
      service.text(to, `text ${i}`);
      handleInbound(qc, openNow, { conversationId: to });
      await act(async () => {
        await jest.advanceTimersByTimeAsync(20);
      });
    }
    await settle();
    expect(service.count('GET list first')).toBeLessThanOrEqual(Math.ceil(2000 / LIVE_WINDOW_MS) + 1);
    expect(listRows()).toEqual(service.ordered().slice(0, 50));
  });
});

describe('pinned conversations', () => {
  it('merges pins toggled before the stored list has loaded', async () => {
    standIn.storage.set('sms:pinned_conversations:u_alice:org_acme', JSON.stringify(['a', 'b']));
    let releaseRead!: () => void;
    const gate = new Promise<void>((r) => (releaseRead = r));
    const frame = jest.requireMock('./frame');
    const realRead = frame.readAccountScoped;
    frame.readAccountScoped = async (...args: [string, string]) => {
      await gate;
      return realRead(...args);
    };
    const h = await mountHook(() => usePinnedConversations());
    act(() => h.result.current.togglePin('c'));
    act(() => h.result.current.togglePin('a'));
    await act(async () => {
      releaseRead();
      await gate;
    });
    await h.flush();
    frame.readAccountScoped = realRead;
    // both were shown unpinned when pressed: both end up pinned, beside the stored ones
    expect([...h.result.current.pinnedIds]).toEqual(['a', 'b', 'c']);
    expect(JSON.parse(standIn.storage.get('sms:pinned_conversations:u_alice:org_acme')!)).toEqual(['a', 'b', 'c']);
    act(() => h.result.current.togglePin('b'));
    await h.flush();
    expect(JSON.parse(standIn.storage.get('sms:pinned_conversations:u_alice:org_acme')!)).toEqual(['a', 'c']);
    h.unmount();
  });

  it('stores nothing without a signed-in user', async () => {
    standIn.user = null;
    const h = await mountHook(() => usePinnedConversations());
    act(() => h.result.current.togglePin('x'));
    expect([...h.result.current.pinnedIds]).toEqual(['x']);
    expect(standIn.storage.size).toBe(0);
    h.unmount();
  });
});
