import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react-native/pure';
import React from 'react';

jest.mock('./frame', () => ({ buildConfig: { socketOrigin: 'https://api.test' }, isDesktopShell: () => false }));
jest.mock('./telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn() }));
jest.mock('./tokenStorage', () => ({ getToken: jest.fn(async () => 'tok-1') }));
jest.mock('./AuthProvider', () => ({ useAuth: jest.fn() }));
type AppStateListener = (state: string) => void;
jest.mock('./appState', () => {
  const listeners = new Set<AppStateListener>();
  return { listeners, onAppStateChange: (l: AppStateListener) => (listeners.add(l), () => listeners.delete(l)) };
});
jest.mock('socket.io-client', () => {
  const made: unknown[] = [];
  const emitter = () => {
    const handlers: Record<string, Array<(...args: unknown[]) => void>> = {};
    return {
      handlers,
      on(ev: string, fn: (...args: unknown[]) => void) {
        (handlers[ev] ??= []).push(fn);
      },
      fire(ev: string, ...args: unknown[]) {
        (handlers[ev] ?? []).forEach((fn) => fn(...args));
      },
      removeAllListeners() {
        Object.keys(handlers).forEach((k) => delete handlers[k]);
      },
    };
  };
  return {
    made,
    io: jest.fn((url: string, opts: unknown) => {
      // active: the client retries by itself; a socket the server's handshake check refused is not
      const s = { ...emitter(), url, opts, connected: false, active: true, close: jest.fn(), connect: jest.fn(), io: emitter() };
      made.push(s);
      return s;
    }),
  };
});

import { useAuth } from './AuthProvider';
import { getSocketDiagnostics, recordSocketEvent, SocketProvider, useSocket } from './SocketProvider';
import { getToken } from './tokenStorage';

interface FakeSocket {
  opts: { auth: (callback: (auth: unknown) => void) => void };
  connected: boolean;
  active: boolean;
  close: jest.Mock;
  connect: jest.Mock;
  fire(ev: string, ...args: unknown[]): void;
  io: { fire(ev: string, ...args: unknown[]): void };
}
const made: FakeSocket[] = require('socket.io-client').made;
const appListeners: Set<AppStateListener> = require('./appState').listeners;

let client: QueryClient;
let seen: { isConnected: boolean } = { isConnected: false };
function Probe() {
  seen = useSocket();
  return null;
}

async function renderWith(auth: { isAuthenticated: boolean; user: object | null }) {
  (useAuth as jest.Mock).mockReturnValue(auth);
  const tree = (
    <QueryClientProvider client={client}>
      <SocketProvider>
        <Probe />
      </SocketProvider>
    </QueryClientProvider>
  );
  return tree;
}

beforeEach(() => {
  made.length = 0;
  client = new QueryClient();
});
afterEach(() => cleanup());

it('connects once with the latest token, resyncs sms/fax after a reconnect, and disconnects on sign-out', async () => {
  const alice = { id: 'u1', organizationId: 'org_acme' };
  const view = render(await renderWith({ isAuthenticated: true, user: alice }));
  await act(async () => undefined);
  expect(made).toHaveLength(1);
  const socket = made[0];
  expect(socket.opts).toMatchObject({
    transports: ['websocket'],
    reconnectionDelay: 1000,
    reconnectionDelayMax: 30000,
    reconnectionAttempts: Infinity,
    timeout: 10000,
  });

  (getToken as jest.Mock).mockResolvedValueOnce('tok-2');
  const auth = await new Promise((resolve) => socket.opts.auth(resolve));
  expect(auth).toEqual({ token: 'tok-2' });

  act(() => socket.fire('connect'));
  expect(seen.isConnected).toBe(true);
  act(() => socket.fire('session:ready', { rooms: ['org:org_acme', 'user:u1'], organizationId: 'org_acme' }));
  expect(getSocketDiagnostics().rooms).toEqual(['org:org_acme', 'user:u1']);

  const invalidate = jest.spyOn(client, 'invalidateQueries');
  socket.connected = true;
  act(() => appListeners.forEach((l) => l('active')));
  await act(async () => undefined);
  expect(made).toHaveLength(1);
  act(() => socket.io.fire('reconnect'));
  expect(invalidate.mock.calls.map((c) => (c[0] as { queryKey: unknown }).queryKey)).toEqual([['sms'], ['fax']]);

  // organisation change: one disconnect, one new connection
  view.rerender(await renderWith({ isAuthenticated: true, user: { ...alice, organizationId: 'org_birch' } }));
  await act(async () => undefined);
  expect(socket.close).toHaveBeenCalledTimes(1);
  expect(made).toHaveLength(2);

  view.rerender(await renderWith({ isAuthenticated: false, user: null }));
  await act(async () => undefined);
  expect(made[1].close).toHaveBeenCalled();
  expect(seen.isConnected).toBe(false);
});

describe('a reconnection the service refuses in its handshake check', () => {
  const refuse = (socket: FakeSocket) => {
    socket.active = false;
    act(() => socket.fire('connect_error', new Error('realtime service unavailable')));
  };
  /** The waits, in ms, before each retry the provider makes after `n` refusals in a row. */
  const waits = (socket: FakeSocket, n: number) => {
    const out: number[] = [];
    for (let i = 0; i < n; i++) {
      const before = socket.connect.mock.calls.length;
      refuse(socket);
      let waited = 0;
      while (socket.connect.mock.calls.length === before && waited < 120_000) {
        act(() => jest.advanceTimersByTime(250));
        waited += 250;
      }
      out.push(waited);
    }
    return out;
  };

  beforeEach(() => {
    jest.useFakeTimers();
    // no jitter: the waits read as the back-off itself
    jest.spyOn(Math, 'random').mockReturnValue(0);
  });
  afterEach(() => {
    jest.useRealTimers();
    jest.restoreAllMocks();
  });

  it('is tried again on the back-off, 1 s growing to 30 s, and once back the sms and fax caches are fetched again', async () => {
    render(await renderWith({ isAuthenticated: true, user: { id: 'u1', organizationId: 'org_acme' } }));
    await act(async () => undefined);
    const socket = made[0];
    act(() => socket.fire('connect'));
    act(() => socket.fire('disconnect', 'transport close'));
    expect(seen.isConnected).toBe(false);

    expect(waits(socket, 7)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000]);
    // the same client tries again: its auth callback reads the token at every attempt
    expect(made).toHaveLength(1);

    const invalidate = jest.spyOn(client, 'invalidateQueries');
    socket.active = true;
    act(() => socket.fire('connect'));
    expect(seen.isConnected).toBe(true);
    expect(invalidate.mock.calls.map((c) => (c[0] as { queryKey: unknown }).queryKey)).toEqual([['sms'], ['fax']]);
    // a connection resets the back-off
    expect(waits(socket, 1)).toEqual([1000]);
  });

  it('is not tried again after sign-out, nor while the client retries by itself', async () => {
    const view = render(await renderWith({ isAuthenticated: true, user: { id: 'u1', organizationId: 'org_acme' } }));
    await act(async () => undefined);
    const socket = made[0];
    act(() => socket.fire('connect_error', new Error('timeout')));
    act(() => jest.advanceTimersByTime(60_000));
    expect(socket.connect).not.toHaveBeenCalled();

    refuse(socket);
    view.rerender(await renderWith({ isAuthenticated: false, user: null }));
    await act(async () => undefined);
    act(() => jest.advanceTimersByTime(60_000));
    expect(socket.connect).not.toHaveBeenCalled();
  });
});

it('counts received events for diagnostics', () => {
  recordSocketEvent('message:inbound');
  recordSocketEvent('message:inbound');
  recordSocketEvent('message:inbound');
  const d = getSocketDiagnostics();
  expect(d.received['message:inbound'].count).toBe(3);
  d.received['message:inbound'].count = 99;
  expect(getSocketDiagnostics().received['message:inbound'].count).toBe(3);
});
