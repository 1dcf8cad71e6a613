import React, { act } from 'react';

import { cleanup, renderWithClient, settle } from '../testing/render';
import { FAX_LIST_SETTLE_MAX_MS, FAX_LIST_SETTLE_MS, useFaxList, useFaxSocket, useFaxUnreadCount, useMarkAllFaxesSeen } from './fax';

// The REST client and the realtime socket stand in: each PATCH answers when the test says, and the
// socket delivers fax:updated when the test emits it, as the service does for every change.
const mockRequest = jest.fn();
jest.mock('../../session/request', () => ({ request: (...a: unknown[]) => mockRequest(...a), toWebFile: jest.fn() }));
const listeners = new Map<string, Set<(p: unknown) => void>>();
const mockSocket = {
  on: (e: string, f: (p: unknown) => void) => listeners.set(e, (listeners.get(e) ?? new Set()).add(f)),
  off: (e: string, f: (p: unknown) => void) => listeners.get(e)?.delete(f),
};
jest.mock('../../session/SocketProvider', () => ({ useSocket: () => ({ socket: mockSocket, isConnected: true }) }));
const emit = (payload: unknown) => act(async () => listeners.get('fax:updated')?.forEach((f) => f(payload)));

const fax = (id: string, readAt: string | null = null) => ({
  id,
  direction: 'inbound',
  status: 'received',
  remoteNumber: '+15125550777',
  readAt,
});
let records = [fax('f1'), fax('f2'), fax('f3'), { ...fax('f4', '2026-01-01T00:00:00Z'), direction: 'outbound' }];
const patches = new Map<string, () => void>();
const listReads = () => mockRequest.mock.calls.filter(([path]) => path === '/v2/portal/vorn/fax/list').length;

beforeEach(() => {
  jest.useFakeTimers();
  mockRequest.mockReset();
  patches.clear();
  records = [fax('f1'), fax('f2'), fax('f3'), { ...fax('f4', '2026-01-01T00:00:00Z'), direction: 'outbound' }];
  mockRequest.mockImplementation(async (path: string, options?: { method?: string }) => {
    if (path === '/v2/portal/vorn/fax/list') return { data: { records } };
    const m = /fax\/(\w+)\/read$/.exec(path);
    if (m && options?.method === 'PATCH') {
      await new Promise<void>((resolve) => patches.set(m[1], resolve));
      records = records.map((r) => (r.id === m[1] ? { ...r, readAt: '2026-01-05T12:00:00Z' } : r));
      return { data: records.find((r) => r.id === m[1]) };
    }
    throw new Error(`unexpected ${path}`);
  });
});
afterEach(() => {
  cleanup();
  jest.useRealTimers();
});

let unread = -1;
let markAll: () => Promise<unknown> = async () => undefined;
function FaxList() {
  useFaxList();
  useFaxSocket();
  unread = useFaxUnreadCount();
  markAll = useMarkAllFaxesSeen();
  return null;
}

async function answer(id: string) {
  await act(async () => patches.get(id)!());
  await settle();
}
const wait = (ms: number) => act(async () => void jest.advanceTimersByTime(ms));

describe('fax list refetches after changes', () => {
  it('marks every unread inbound fax read at once and reads the list once, after the last mark settles', async () => {
    await renderWithClient(<FaxList />);
    expect(listReads()).toBe(1);
    expect(unread).toBe(3);
    await act(async () => void markAll());
    await settle();
    expect(unread).toBe(0);
    expect([...patches.keys()].sort()).toEqual(['f1', 'f2', 'f3']);
    await answer('f2');
    await answer('f1');
    await wait(FAX_LIST_SETTLE_MS * 3);
    expect(listReads()).toBe(1); // a mark is still running
    await answer('f3');
    await wait(FAX_LIST_SETTLE_MS);
    await settle();
    expect(listReads()).toBe(2);
    expect(unread).toBe(0);
  });

  it('takes the service’s fax:updated for each mark, before or after its answer, into the same one refetch', async () => {
    await renderWithClient(<FaxList />);
    await act(async () => void markAll());
    await settle();
    await emit({ fax: { id: 'f1' } });
    await answer('f1');
    await answer('f2');
    await emit({ fax: { id: 'f2' } });
    await emit({ fax: { id: 'f3' } });
    await answer('f3');
    await wait(50);
    await emit({ fax: { id: 'f3' } }); // the last echo comes after the last answer
    await wait(FAX_LIST_SETTLE_MS);
    await settle();
    expect(listReads()).toBe(2);
    await wait(FAX_LIST_SETTLE_MS * 5);
    expect(listReads()).toBe(2);
  });

  it('reads each change back: events close together with one refetch, a later one with another, a stream at least once a second', async () => {
    await renderWithClient(<FaxList />);
    await emit({ fax: { id: 'f9' } });
    await wait(100);
    await emit({});
    await wait(FAX_LIST_SETTLE_MS);
    await settle();
    expect(listReads()).toBe(2);
    await emit({ fax: { id: 'f10' } });
    await wait(FAX_LIST_SETTLE_MS);
    await settle();
    expect(listReads()).toBe(3);
    for (let t = 0; t < FAX_LIST_SETTLE_MAX_MS; t += 100) {
      await emit({ fax: { id: 'f11' } });
      await wait(100);
    }
    await settle();
    expect(listReads()).toBe(4);
  });
});
