import { useQueryClient } from '@tanstack/react-query';
import React, { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { io, type Socket } from 'socket.io-client';

import { orgIdOf } from './accountScope';
import { useAuth } from './AuthProvider';
import { onAppStateChange } from './appState';
import { buildConfig } from './frame';
import { SOCKET_RECONNECT_DELAY_MAX_MS, SOCKET_RECONNECT_DELAY_MS, refusedRetryDelay } from './socketRetry';
import { breadcrumb } from './telemetry';
import { getToken } from './tokenStorage';

export interface SocketContextValue {
  socket: Socket | null;
  isConnected: boolean;
}

export { SOCKET_RECONNECT_DELAY_MAX_MS, SOCKET_RECONNECT_DELAY_MS };
export const SOCKET_CONNECT_TIMEOUT_MS = 10000;

// ---------------------------------------------------------------------------
// Diagnostics (one record for the run)

export interface SocketDiagnostics {
  lastTransition: string | null;
  lastTransitionAt: string | null;
  rooms: string[];
  sessionReadyAt: string | null;
  received: Record<string, { count: number; lastAt: string }>;
}

const diagnostics: SocketDiagnostics = {
  lastTransition: null,
  lastTransitionAt: null,
  rooms: [],
  sessionReadyAt: null,
  received: {},
};

const isoNow = () => new Date().toISOString();

export function recordSocketTransition(text: string): void {
  diagnostics.lastTransition = text;
  diagnostics.lastTransitionAt = isoNow();
}

export function recordSessionReady(rooms: string[]): void {
  diagnostics.rooms = [...rooms];
  diagnostics.sessionReadyAt = isoNow();
}

export function recordSocketEvent(name: string): void {
  const entry = diagnostics.received[name];
  diagnostics.received[name] = { count: (entry?.count ?? 0) + 1, lastAt: isoNow() };
}

export function getSocketDiagnostics(): SocketDiagnostics {
  return {
    ...diagnostics,
    rooms: [...diagnostics.rooms],
    received: Object.fromEntries(Object.entries(diagnostics.received).map(([k, v]) => [k, { ...v }])),
  };
}

export function __resetSocketDiagnosticsForTests(): void {
  Object.assign(diagnostics, { lastTransition: null, lastTransitionAt: null, rooms: [], sessionReadyAt: null, received: {} });
}

// ---------------------------------------------------------------------------

const SocketContext = createContext<SocketContextValue>({ socket: null, isConnected: false });

export const useSocket = (): SocketContextValue => useContext(SocketContext);

const note = (text: string, level: 'info' | 'warning' = 'info') => breadcrumb('socket', text, undefined, level);

export function SocketProvider({ children }: { children: React.ReactNode }) {
  const { isAuthenticated, user } = useAuth();
  const queryClient = useQueryClient();
  const [socket, setSocket] = useState<Socket | null>(null);
  const [isConnected, setIsConnected] = useState(false);
  const socketRef = useRef<Socket | null>(null);
  const connecting = useRef(false);
  // The retry after a refused handshake: socket.io leaves a refused socket for good.
  const retryTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const close = useCallback((current: Socket) => {
    if (retryTimer.current !== null) clearTimeout(retryTimer.current);
    retryTimer.current = null;
    current.removeAllListeners();
    current.io.removeAllListeners();
    current.close();
  }, []);

  const disconnect = useCallback(() => {
    const current = socketRef.current;
    if (!current) return;
    socketRef.current = null;
    close(current);
    setSocket(null);
    setIsConnected(false);
  }, [close]);

  const connect = useCallback(async () => {
    if (socketRef.current?.connected || connecting.current) return;
    connecting.current = true;
    let token: string | null;
    try {
      token = await getToken();
    } finally {
      connecting.current = false;
    }
    if (!token || socketRef.current?.connected) return;
    const initialToken = token;

    if (socketRef.current) {
      const lingering = socketRef.current;
      socketRef.current = null;
      close(lingering);
    }

    const client = io(buildConfig.socketOrigin, {
      transports: ['websocket'],
      reconnection: true,
      reconnectionDelay: SOCKET_RECONNECT_DELAY_MS,
      reconnectionDelayMax: SOCKET_RECONNECT_DELAY_MAX_MS,
      reconnectionAttempts: Infinity,
      timeout: SOCKET_CONNECT_TIMEOUT_MS,
      // read at every attempt so a reconnection presents a refreshed token
      auth: (cb: (data: { token: string }) => void) => {
        getToken()
          .then((latest) => cb({ token: latest || initialToken }))
          .catch(() => cb({ token: initialToken }));
      },
    });

    const resync = () => {
      void queryClient.invalidateQueries({ queryKey: ['sms'] });
      void queryClient.invalidateQueries({ queryKey: ['fax'] });
    };
    // refusals since the last connection: the back-off grows with them
    let refusals = 0;

    client.on('connect', () => {
      setIsConnected(true);
      note('connect');
      recordSocketTransition('connect');
      // back after refusals: what arrived meanwhile is fetched, as after the client's own reconnect
      if (refusals > 0) resync();
      refusals = 0;
    });
    client.on('session:ready', (payload: { rooms?: unknown; organizationId?: unknown } | undefined) => {
      const rooms = Array.isArray(payload?.rooms) ? payload!.rooms.map(String) : [];
      if (payload?.organizationId) note(`session:ready rooms=${rooms.join(',')}`);
      else
        note(
          `session:ready WITHOUT org room — realtime events will not arrive (rooms: ${rooms.length ? rooms.join(',') : 'none'})`,
          'warning',
        );
      recordSessionReady(rooms);
    });
    client.on('disconnect', (reason: string) => {
      setIsConnected(false);
      note(`disconnect: ${reason}`);
      recordSocketTransition(`disconnect: ${reason}`);
    });
    client.on('connect_error', (error: Error) => {
      setIsConnected(false);
      const text = `connect_error: ${error?.message || 'unknown'}`;
      note(text);
      recordSocketTransition(text);
      // An inactive socket is one the service's handshake check refused (an expired token, a refused
      // user): the client will not try again by itself. The next attempt reads the token anew.
      if (client.active || socketRef.current !== client) return;
      const delay = refusedRetryDelay(refusals);
      refusals += 1;
      if (retryTimer.current !== null) clearTimeout(retryTimer.current);
      retryTimer.current = setTimeout(() => {
        retryTimer.current = null;
        if (socketRef.current === client) client.connect();
      }, delay);
    });
    client.io.on('reconnect', () => {
      setIsConnected(true);
      note('reconnect — resyncing sms/fax caches');
      resync();
    });

    socketRef.current = client;
    setSocket(client);
  }, [queryClient, close]);

  useEffect(() => {
    if (isAuthenticated) void connect();
    else disconnect();
  }, [isAuthenticated, connect, disconnect]);

  useEffect(() => () => disconnect(), [disconnect]);

  const authRef = useRef(isAuthenticated);
  authRef.current = isAuthenticated;
  useEffect(
    () =>
      onAppStateChange((state) => {
        if (state === 'active' && authRef.current && !socketRef.current?.connected) void connect();
      }),
    [connect],
  );

  const orgId = orgIdOf(user);
  const lastOrg = useRef<string | null>(orgId);
  useEffect(() => {
    const previous = lastOrg.current;
    lastOrg.current = orgId;
    if (previous !== null && orgId !== null && previous !== orgId && socketRef.current) {
      note(`org-switch ${previous} → ${orgId} — reconnecting socket`);
      disconnect();
      void connect();
    }
  }, [orgId, connect, disconnect]);

  const value = useMemo(() => ({ socket, isConnected }), [socket, isConnected]);
  return <SocketContext.Provider value={value}>{children}</SocketContext.Provider>;
}
