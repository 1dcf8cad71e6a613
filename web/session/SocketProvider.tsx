import { useQueryClient } from '@tanstack/react-query';
import React, { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { io, type Socket } from 'socket.io-client';

import { orgIdOf } from './accountScope';
import { useAuth } from './AuthProvider';
import { onAppStateChange } from './appState';
import { buildConfig } from './frame';
import { breadcrumb } from './telemetry';
import { getToken } from './tokenStorage';

export interface SocketContextValue {
  socket: Socket | null;
  isConnected: boolean;
}

export const SOCKET_RECONNECT_DELAY_MS = 1000;
export const SOCKET_RECONNECT_DELAY_MAX_MS = 30000;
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

  const disconnect = useCallback(() => {
    const current = socketRef.current;
    if (!current) return;
    socketRef.current = null;
    current.removeAllListeners();
    current.io.removeAllListeners();
    current.close();
    setSocket(null);
    setIsConnected(false);
  }, []);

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
      lingering.removeAllListeners();
      lingering.io.removeAllListeners();
      lingering.close();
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

    client.on('connect', () => {
      setIsConnected(true);
      note('connect');
      recordSocketTransition('connect');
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
    });
    client.io.on('reconnect', () => {
      setIsConnected(true);
      note('reconnect — resyncing sms/fax caches');
      void queryClient.invalidateQueries({ queryKey: ['sms'] });
      void queryClient.invalidateQueries({ queryKey: ['fax'] });
    });

    socketRef.current = client;
    setSocket(client);
  }, [queryClient]);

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
