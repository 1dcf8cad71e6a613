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
      const s = { ...emitter(), url, opts, connected: false, close: jest.fn(), io: emitter() };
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
  close: jest.Mock;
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
  expect(socket.opts).toMatchObject({ transports: ['websocket'], reconnectionDelay: 1000, reconnectionDelayMax: 30000, reconnectionAttempts: Infinity, timeout: 10000 });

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

it('counts received events for diagnostics', () => {
  recordSocketEvent('message:inbound');
  recordSocketEvent('message:inbound');
  recordSocketEvent('message:inbound');
  const d = getSocketDiagnostics();
  expect(d.received['message:inbound'].count).toBe(3);
  d.received['message:inbound'].count = 99;
  expect(getSocketDiagnostics().received['message:inbound'].count).toBe(3);
});
