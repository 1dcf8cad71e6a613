// The service's messaging events turned into cache updates.
import type { QueryClient } from '@tanstack/react-query';

import { messagingApi } from './api';
import { patchMessageStatus, type ThreadData } from './cachePatches';
import { recordSocketEvent } from './frame';
import { smsKeys } from './queries/keys';

export interface MessageInboundPayload {
  conversationId?: string;
  contactPhone?: string;
  to?: string;
}

export interface MessageStatusPayload {
  conversationId?: string;
  messageId?: string | number;
  status?: string;
  errorCode?: string;
}

export interface OpenConversation {
  conversationId: string | null;
  focused: boolean;
  contactPhone: string | null;
}

/** Whether an event names the open conversation, also when its id is written differently. */
export function matchesOpenConversation(open: OpenConversation, p: MessageInboundPayload | undefined): boolean {
  const c = open.conversationId;
  if (!c || !p) return false;
  if (p.conversationId === c) return true;
  return !!open.contactPhone && p.contactPhone === open.contactPhone && !!p.to && c.endsWith(`:${p.to}`);
}

export function handleInbound(qc: QueryClient, open: OpenConversation, p: MessageInboundPayload | undefined): void {
  recordSocketEvent('message:inbound');
  void qc.invalidateQueries({ queryKey: smsKeys.lists });
  if (!matchesOpenConversation(open, p)) {
    // a thread kept from an earlier visit is out of date now: opened again, it loads anew instead
    // of showing the conversation without the text its inbox row already shows (nothing is fetched
    // for a thread not on screen)
    if (p?.conversationId) void qc.invalidateQueries({ queryKey: smsKeys.thread(p.conversationId) });
    return;
  }
  const c = open.conversationId!;
  void qc.invalidateQueries({ queryKey: smsKeys.thread(c) });
  if (open.focused) {
    messagingApi
      .markAsRead(c)
      .then(() => qc.invalidateQueries({ queryKey: smsKeys.lists }))
      .catch(() => undefined);
  }
}

export function handleSent(qc: QueryClient): void {
  recordSocketEvent('message:sent');
  void qc.invalidateQueries({ queryKey: smsKeys.lists });
  void qc.invalidateQueries({ queryKey: smsKeys.threads });
}

export function handleStatus(qc: QueryClient, open: OpenConversation, p: MessageStatusPayload | undefined): void {
  recordSocketEvent('message:status');
  const target = matchesOpenConversation(open, p) ? open.conversationId : (p?.conversationId ?? open.conversationId);
  if (!target) return;
  if (p?.messageId != null && p.status) {
    const key = smsKeys.thread(target);
    const data = qc.getQueryData<ThreadData>(key);
    if (data) {
      const r = patchMessageStatus(data, String(p.messageId), p.status, p.errorCode ?? undefined);
      if (r.found) {
        qc.setQueryData(key, r.data);
        return;
      }
    }
  }
  void qc.invalidateQueries({ queryKey: smsKeys.threads });
}
