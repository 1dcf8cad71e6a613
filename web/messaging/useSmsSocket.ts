// Keeps the messaging caches current from the realtime socket while a messaging screen is mounted.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';

import { useSocket } from './frame';
import { handleInbound, handleSent, handleStatus, type MessageInboundPayload, type MessageStatusPayload } from './socketEvents';

export function useSmsSocket(
  conversationId: string | null = null,
  { focused = true, contactPhone = null }: { focused?: boolean; contactPhone?: string | null } = {},
): void {
  const { socket } = useSocket();
  const qc = useQueryClient();
  useEffect(() => {
    if (!socket) return;
    const open = { conversationId, focused, contactPhone };
    const onInbound = (p: MessageInboundPayload) => handleInbound(qc, open, p);
    const onSent = () => handleSent(qc);
    const onStatus = (p: MessageStatusPayload) => handleStatus(qc, open, p);
    socket.on('message:inbound', onInbound);
    socket.on('message:sent', onSent);
    socket.on('message:status', onStatus);
    return () => {
      socket.off('message:inbound', onInbound);
      socket.off('message:sent', onSent);
      socket.off('message:status', onStatus);
    };
  }, [socket, conversationId, focused, contactPhone, qc]);
}
