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
 * From and to are the template's (the last message of the thread's first page), turned to face
 * outwards when the template came in: the contact is always the recipient. Without a template the
 * conversation's own numbers stand in (its id holds the contact and the business number).
 */
export function sendingNumbers(
  template: Pick<SmsMessage, 'direction' | 'from' | 'to' | 'fromPhoneNumber' | 'toPhoneNumber'> | null | undefined,
  conversationId: string,
): Pick<SmsMessage, 'from' | 'to' | 'fromPhoneNumber' | 'toPhoneNumber'> {
  if (template) {
    const t = template;
    if (t.direction === 'inbound')
      return { from: t.to ?? '', to: t.from ?? '', fromPhoneNumber: t.toPhoneNumber ?? '', toPhoneNumber: t.fromPhoneNumber ?? '' };
    return { from: t.from ?? '', to: t.to ?? '', fromPhoneNumber: t.fromPhoneNumber ?? '', toPhoneNumber: t.toPhoneNumber ?? '' };
  }
  const from = conversationBusinessNumber(conversationId) ?? '';
  const to = conversationContactNumber(conversationId) ?? '';
  return { from, to, fromPhoneNumber: from, toPhoneNumber: to };
}

export function buildOptimisticMessage(v: SendMessageVariables, t: number, template: SmsMessage | null | undefined): SmsMessage {
  const note = v.isInternalNote === true;
  return {
    id: optimisticId(t),
    conversationId: v.conversationId,
    direction: 'outbound',
    ...sendingNumbers(template, v.conversationId),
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
