// The realtime socket: socket.io v4 on the API origin, token-checked, with conversation presence.
import type { Server as HttpsServer } from 'node:https';
import { Server, type Socket } from 'socket.io';
import { verifyAccessToken } from './auth.js';
import { ApiError } from './http.js';
import { cfg } from './config.js';
import { state } from './state.js';

export let io: Server;

/**
 * Users whose new connections the test control refuses in the handshake check (an outage of the
 * realtime service for them), with how many more it refuses: Infinity until set back.
 */
export const refusedUsers = new Map<string, number>();
/** While set, every new transport is turned away before the handshake, so clients retry by themselves. */
export const socketOutage = { on: false };

interface Viewer {
  userId: string;
  name: string;
  typing: boolean;
  socketId: string;
}
const presence = new Map<string, Viewer[]>();

const userRoom = (id: string) => `user:${id}`;
const orgRoom = (id: string) => `org:${id}`;

export function isAllowedOrigin(origin: string | undefined): boolean {
  if (!origin) return true;
  if (origin === cfg.appShellOrigin || origin === cfg.webAppOrigin || origin === cfg.publicWebOrigin) return true;
  // The front end's own development server on loopback.
  return /^https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d+)?$/.test(origin);
}

function broadcastPresence(conversationId: string) {
  const viewers = (presence.get(conversationId) ?? []).map(({ userId, name, typing }) => ({ userId, name, typing }));
  io.to(`conversation:${conversationId}`).emit('presence:update', { conversationId, viewers });
}

function leave(socket: Socket, conversationId: string) {
  const list = presence.get(conversationId);
  if (!list) return;
  const next = list.filter((v) => v.socketId !== socket.id);
  if (next.length) presence.set(conversationId, next);
  else presence.delete(conversationId);
  socket.leave(`conversation:${conversationId}`);
  broadcastPresence(conversationId);
}

function conversationIdOf(payload: unknown): string | undefined {
  const id = (payload as { conversationId?: unknown } | null)?.conversationId;
  return typeof id === 'string' && id.length > 0 && id.length <= 256 ? id : undefined;
}

export function attachSocket(server: HttpsServer) {
  io = new Server(server, {
    transports: ['websocket'],
    cors: { origin: (origin, cb) => cb(null, isAllowedOrigin(origin)), credentials: true },
    allowRequest: (req, cb) => cb(null, !socketOutage.on && (req.headers.host ?? '').split(':')[0] === cfg.apiHost),
  });

  io.use((socket, next) => {
    const token = (socket.handshake.auth as { token?: unknown } | undefined)?.token;
    try {
      const id = verifyAccessToken(typeof token === 'string' ? token : undefined);
      const left = refusedUsers.get(id.userId);
      if (left !== undefined) {
        if (left <= 1) refusedUsers.delete(id.userId);
        else refusedUsers.set(id.userId, left - 1);
        const err = new Error('realtime service unavailable') as Error & { data?: unknown };
        err.data = { code: 'SOCKET_REFUSED' };
        return next(err);
      }
      socket.data.identity = id;
      next();
    } catch (e) {
      const err = new Error(e instanceof ApiError ? e.message : 'unauthorized') as Error & { data?: unknown };
      err.data = { code: e instanceof ApiError ? e.code : 'TOKEN_INVALID' };
      next(err);
    }
  });

  io.on('connection', (socket) => {
    const { userId, orgId } = socket.data.identity;
    const user = state.userById(userId);
    const name = [user?.firstName, user?.lastName].filter(Boolean).join(' ') || user?.email || userId;
    const rooms = [userRoom(userId), orgRoom(orgId), `${orgRoom(orgId)}:${userRoom(userId)}`];
    socket.join(rooms);
    socket.emit('session:ready', { rooms, organizationId: orgId });
    const joined = new Set<string>();

    socket.on('presence:join', (payload) => {
      const id = conversationIdOf(payload);
      if (!id) return;
      joined.add(id);
      socket.join(`conversation:${id}`);
      const list = (presence.get(id) ?? []).filter((v) => v.socketId !== socket.id);
      list.push({ userId, name, typing: false, socketId: socket.id });
      presence.set(id, list);
      broadcastPresence(id);
    });
    socket.on('presence:leave', (payload) => {
      const id = conversationIdOf(payload);
      if (!id) return;
      joined.delete(id);
      leave(socket, id);
    });
    socket.on('presence:typing', (payload) => {
      const id = conversationIdOf(payload);
      const viewer = id ? presence.get(id)?.find((v) => v.socketId === socket.id) : undefined;
      if (!id || !viewer) return;
      viewer.typing = (payload as { typing?: unknown }).typing === true;
      broadcastPresence(id);
    });
    socket.on('disconnect', () => {
      for (const id of joined) leave(socket, id);
    });
  });
}

export interface EmitTarget {
  userId?: string;
  organizationId?: string;
}

/** Emits to a user (in every organisation, or only in one), to an organisation, or to everyone. */
export function emitTo(target: EmitTarget, event: string, payload: unknown): number {
  let room: string | undefined;
  if (target.userId && target.organizationId) room = `${orgRoom(target.organizationId)}:${userRoom(target.userId)}`;
  else if (target.userId) room = userRoom(target.userId);
  else if (target.organizationId) room = orgRoom(target.organizationId);
  const dest = room ? io.to(room) : io;
  dest.emit(event, payload);
  return room ? (io.sockets.adapter.rooms.get(room)?.size ?? 0) : io.sockets.sockets.size;
}

export function dropUser(userId: string): number {
  const sockets = io.sockets.adapter.rooms.get(userRoom(userId));
  let n = 0;
  for (const id of sockets ?? []) {
    const s = io.sockets.sockets.get(id);
    // Closing the transport (not a server-side disconnect) makes the client reconnect by itself.
    s?.conn.close();
    n += 1;
  }
  return n;
}

export function resetPresence() {
  presence.clear();
  refusedUsers.clear();
  socketOutage.on = false;
}

/**
 * A viewer added or changed by the test control (a teammate without a socket of its own):
 * `viewing: false` removes it. Everyone in the conversation gets the new `presence:update`.
 */
export function setControlViewer(
  conversationId: string,
  viewer: { userId: string; name: string; typing: boolean },
  viewing: boolean,
): number {
  const socketId = `control:${viewer.userId}`;
  const list = (presence.get(conversationId) ?? []).filter((v) => v.socketId !== socketId);
  if (viewing) list.push({ ...viewer, socketId });
  if (list.length) presence.set(conversationId, list);
  else presence.delete(conversationId);
  broadcastPresence(conversationId);
  return io.sockets.adapter.rooms.get(`conversation:${conversationId}`)?.size ?? 0;
}

export function presenceOf(conversationId: string) {
  return (presence.get(conversationId) ?? []).map(({ userId, name, typing }) => ({ userId, name, typing }));
}
