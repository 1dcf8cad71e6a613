// Teammates who have the conversation open or are typing in it, and this client's own typing mark.
import { useCallback, useEffect, useRef, useState } from 'react';

import { cleanName } from './displayText';
import { useSocket } from './frame';

export interface PresenceViewer {
  userId: string;
  name: string;
  typing: boolean;
}

export interface ConversationPresence {
  viewers: PresenceViewer[];
  typingNames: string[];
  notifyTyping: () => void;
  stopTyping: () => void;
}

export const TYPING_IDLE_MS = 3000;

export function othersOf(viewers: unknown, currentUserId: string | null): PresenceViewer[] {
  if (!Array.isArray(viewers)) return [];
  return viewers
    .filter((v): v is PresenceViewer => !!v && typeof v === 'object')
    .filter((v) => currentUserId == null || String(v.userId) !== String(currentUserId))
    .map((v) => ({ userId: String(v.userId), name: cleanName(v.name) || 'A teammate', typing: v.typing === true }));
}

export function presenceLine(viewers: PresenceViewer[]): { text: string; typing: boolean } | null {
  const typing = viewers.filter((v) => v.typing).map((v) => v.name);
  if (typing.length === 1) return { text: `${typing[0]} is typing…`, typing: true };
  if (typing.length > 1) return { text: `${typing.length} people are typing…`, typing: true };
  if (viewers.length === 1) return { text: `${viewers[0].name} is viewing`, typing: false };
  if (viewers.length > 1) return { text: `${viewers.length} teammates viewing`, typing: false };
  return null;
}

export function useConversationPresence(conversationId: string | null, currentUserId: string | null): ConversationPresence {
  const { socket } = useSocket();
  const [viewers, setViewers] = useState<PresenceViewer[]>([]);
  const userRef = useRef(currentUserId);
  userRef.current = currentUserId;
  const typingRef = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (!socket || !conversationId) {
      setViewers([]);
      return;
    }
    const join = () => socket.emit('presence:join', { conversationId });
    const onUpdate = (p: { conversationId?: string; viewers?: unknown } | undefined) => {
      if (p?.conversationId !== conversationId) return;
      setViewers(othersOf(p.viewers, userRef.current));
    };
    socket.on('presence:update', onUpdate);
    socket.on('connect', join);
    if (socket.connected) join();
    return () => {
      // typing ends with the conversation (it is stopped before the leave)
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      if (typingRef.current) {
        typingRef.current = false;
        socket.emit('presence:typing', { conversationId, typing: false });
      }
      socket.emit('presence:leave', { conversationId });
      socket.off('presence:update', onUpdate);
      socket.off('connect', join);
      setViewers([]);
    };
  }, [socket, conversationId]);

  const stopTyping = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (typingRef.current && socket && conversationId) {
      typingRef.current = false;
      socket.emit('presence:typing', { conversationId, typing: false });
    }
  }, [socket, conversationId]);

  const notifyTyping = useCallback(() => {
    if (!socket || !conversationId) return;
    if (!typingRef.current) {
      typingRef.current = true;
      socket.emit('presence:typing', { conversationId, typing: true });
    }
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      typingRef.current = false;
      socket.emit('presence:typing', { conversationId, typing: false });
    }, TYPING_IDLE_MS);
  }, [socket, conversationId]);

  return { viewers, typingNames: viewers.filter((v) => v.typing).map((v) => v.name), notifyTyping, stopTyping };
}
