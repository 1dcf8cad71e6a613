jest.mock('./frame', () => require('./testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { act } from 'react';

import type { ThreadData } from './cachePatches';
import { smsKeys } from './queries/keys';
import { handleInbound, handleStatus, matchesOpenConversation } from './socketEvents';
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

  it.each([
    ['the same id', { conversationId: ID }, true],
    ['the same contact and business number written differently', { conversationId: 'other', contactPhone: '+15125550123', to: '+15125550100' }, true],
    ['another business number', { conversationId: 'other', contactPhone: '+15125550123', to: '+15125550199' }, false],
    ['no payload', undefined, false],
  ])('matching by %s', (_n, payload, match) => {
    expect(matchesOpenConversation(open, payload)).toBe(match);
  });

  it('patches a cached message status in place without a fetch, else invalidates every thread', () => {
    const qc = testQueryClient();
    qc.setQueryData(smsKeys.thread(ID), thread(['m1', 'm2']));
    const spy = jest.spyOn(qc, 'invalidateQueries');
    handleStatus(qc, open, { conversationId: ID, messageId: 'm2', status: 'undelivered', errorCode: '30007' });
    expect(qc.getQueryData<ThreadData>(smsKeys.thread(ID))!.pages[0].messages[1]).toEqual({ id: 'm2', status: 'undelivered', error_code: '30007' });
    expect(spy).not.toHaveBeenCalled();
    handleStatus(qc, open, { conversationId: ID, messageId: 'gone', status: 'sent' });
    expect(spy).toHaveBeenCalledWith({ queryKey: smsKeys.threads });
    spy.mockClear();
    handleStatus(qc, { conversationId: null, focused: true, contactPhone: null }, { messageId: 'm1', status: 'sent' });
    expect(spy).not.toHaveBeenCalled();
  });

  it('an arrival for a conversation not on screen leaves its kept thread out of date, fetching nothing', async () => {
    const qc = testQueryClient();
    qc.setQueryData(smsKeys.thread(ID), thread(['m1']));
    qc.setQueryData(smsKeys.thread('other'), thread(['o1']));
    handleInbound(qc, { conversationId: null, focused: true, contactPhone: null }, { conversationId: ID, contactPhone: '+15125550123', to: '+15125550100' });
    await act(async () => undefined);
    expect(qc.getQueryState(smsKeys.thread(ID))!.isInvalidated).toBe(true);
    expect(qc.getQueryState(smsKeys.thread('other'))!.isInvalidated).toBe(false);
    expect(standIn.calls).toEqual([]);
  });

  it('marks an arrival read only while the conversation is focused', async () => {
    const qc = testQueryClient();
    handleInbound(qc, { ...open, focused: false }, { conversationId: ID });
    handleInbound(qc, open, { conversationId: ID });
    await act(async () => undefined);
    expect(standIn.calls.map((c) => `${c.method} ${c.path}`)).toEqual([`POST /v2/portal/messages/conversations/${encodeURIComponent(ID)}/read`]);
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
