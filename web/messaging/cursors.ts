// Next-page cursors: the conversation list pages by a composite cursor, a conversation by the
// time and id of the oldest message of a page.
import { parseSmsDate } from './dates';
import { isOptimisticId } from './optimistic';
import type { Conversation, ConversationCursor, ConversationPage, MessagePageCursor } from './types';

export const CONVERSATION_PAGE_SIZE = 25;
export const MESSAGE_PAGE_SIZE = 50;

export function nextConversationCursor(page: Conversation[] | undefined): ConversationCursor | undefined {
  if (!Array.isArray(page) || page.length !== CONVERSATION_PAGE_SIZE) return undefined;
  const last = page[page.length - 1];
  if (!last?.lastMessageAt || last.id == null || last.id === '') return undefined;
  return {
    cursorAt: last.lastMessageAt,
    cursorId: String(last.id),
    cursorUnread: typeof last.unreadCount === 'number' ? last.unreadCount : 0,
    cursorOpt: last.isOptedOut === true ? 1 : 0,
    ...(last.lastActivityAt ? { cursorActivityAt: last.lastActivityAt } : {}),
  };
}

/**
 * Built from what the service sent: a message the client added while sending (optimistic, or failed
 * there) is neither counted towards a full page nor taken as the oldest one, wherever it was put.
 */
export function olderMessagesCursor(page: ConversationPage | undefined): MessagePageCursor | undefined {
  if (!Array.isArray(page?.messages)) return undefined;
  const messages = page.messages.filter((m) => !isOptimisticId(m?.id == null ? null : String(m.id)));
  if (messages.length !== MESSAGE_PAGE_SIZE) return undefined;
  const last = messages[messages.length - 1];
  if (last?.id == null || last.id === '') return undefined;
  const at = parseSmsDate(last.createdAt);
  if (!at) return undefined;
  return { beforeAt: at.toISOString(), beforeId: String(last.id) };
}
