// The copy of an outbound message shown before the service answers. Its id is minus its send time
// in milliseconds; two sends in the same millisecond still get different ids.
import { conversationBusinessNumber, conversationContactNumber } from './sendFrom';
import type { OutgoingMedia, SmsMessage } from './types';

let lastSendTime = 0;

/** The send time of an optimistic message: now, or one past the previous one when the clock has not moved. */
export function nextOptimisticTime(now: number = Date.now()): number {
  lastSendTime = now > lastSendTime ? now : lastSendTime + 1;
  return lastSendTime;
}

export const optimisticId = (t: number) => String(-t);
export const isOptimisticId = (id: string | null | undefined) => typeof id === 'string' && id.startsWith('-');

export interface SendMessageVariables {
  conversationId: string;
  body?: string;
  media?: OutgoingMedia[];
  isInternalNote?: boolean;
  mentions?: string[];
  idempotencyKey?: string;
}

/**
 * From and to come from the conversation itself (its id holds the contact and the business number;
 * the contact's cached number wins), not from whatever message happens to be last.
 */
export function buildOptimisticMessage(
  v: SendMessageVariables,
  t: number,
  contactPhone: string | null | undefined,
): SmsMessage {
  const from = conversationBusinessNumber(v.conversationId) ?? '';
  const to = (contactPhone || conversationContactNumber(v.conversationId)) ?? '';
  const note = v.isInternalNote === true;
  return {
    id: optimisticId(t),
    conversationId: v.conversationId,
    direction: 'outbound',
    from,
    to,
    fromPhoneNumber: from,
    toPhoneNumber: to,
    body: v.body ?? '',
    status: note ? 'delivered' : 'sending',
    createdAt: new Date(t).toISOString(),
    readAt: null,
    media_urls: (v.media ?? []).map((m) => m.uri),
    isInternalNote: note,
    mentions: v.mentions ?? [],
    userName: null,
    userAvatar: null,
    sentBy: null,
    localMedia: v.media ?? [],
    ...(v.idempotencyKey ? { idempotencyKey: v.idempotencyKey } : {}),
  };
}
