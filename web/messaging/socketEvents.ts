// The service's messaging events turned into cache updates, gathered per short window (liveRefresh):
// every event is counted and every one's effect is kept, but a burst refreshes each list and thread once.
import type { QueryClient } from '@tanstack/react-query';

import { recordSocketEvent } from './frame';
import { liveRefreshOf } from './liveRefresh';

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
  const live = liveRefreshOf(qc);
  live.lists();
  if (!matchesOpenConversation(open, p)) {
    // a thread kept from an earlier visit is out of date now: opened again, it loads anew instead
    // of showing the conversation without the text its inbox row already shows (nothing is fetched
    // for a thread not on screen)
    if (p?.conversationId) live.thread(p.conversationId);
    return;
  }
  const c = open.conversationId!;
  live.thread(c);
  if (open.focused) live.markRead(c);
}

export function handleSent(qc: QueryClient): void {
  recordSocketEvent('message:sent');
  const live = liveRefreshOf(qc);
  live.lists();
  live.threads();
}

export function handleStatus(qc: QueryClient, open: OpenConversation, p: MessageStatusPayload | undefined): void {
  recordSocketEvent('message:status');
  const target = matchesOpenConversation(open, p) ? open.conversationId : (p?.conversationId ?? open.conversationId);
  if (!target) return;
  const live = liveRefreshOf(qc);
  if (p?.messageId != null && p.status)
    live.status(target, { messageId: String(p.messageId), status: p.status, errorCode: p.errorCode ?? undefined });
  else live.threads();
}
