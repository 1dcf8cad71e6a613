// The inbox's row actions, with the confirmations that blocking, archiving and deleting ask first.
import { useQueryClient } from '@tanstack/react-query';
import { useRouter } from 'expo-router';
import { useCallback } from 'react';

import { confirmAlert } from '../../../ui/alerts';
import { usePreferences } from '../../frame';
import { blockTargetContactId, isConversationBlocked, type RowActionKey } from '../../inboxRules';
import {
  useArchiveConversation,
  useBlockContact,
  useDeleteConversation,
  useMarkAsUnread,
  useMuteConversation,
  useSpamConversation,
} from '../../queries/conversations';
import { startThreadRead } from '../../queries/messages';
import type { Conversation } from '../../types';

export const ARCHIVE_MESSAGE = 'This conversation will be moved to Archived. You can unarchive it from the Archived filter.';
export const DELETE_MESSAGE =
  'This conversation will be removed from your inbox. Message history is retained on the server for audit purposes.';
export const blockMessage = (name: string) =>
  `Messages from ${name} will be hidden from the team inbox. You can unblock them later from the Blocked filter or the contact.`;

export const conversationPath = (id: string) => `/sms/${encodeURIComponent(id)}`;

export function useRowActions(togglePin: (id: string) => void) {
  const router = useRouter();
  const { isBlocked } = usePreferences();
  const archive = useArchiveConversation();
  const spam = useSpamConversation();
  const mute = useMuteConversation();
  const block = useBlockContact();
  const del = useDeleteConversation();
  const unread = useMarkAsUnread();

  const qc = useQueryClient();
  const open = useCallback(
    (c: Conversation) => {
      startThreadRead(qc, c.id);
      router.push(conversationPath(c.id) as never);
    },
    [qc, router],
  );

  const doArchive = useCallback(
    (c: Conversation) => {
      if (c.isArchived) return archive.mutate({ conversationId: c.id, archived: false });
      confirmAlert({
        title: 'Archive Conversation',
        message: ARCHIVE_MESSAGE,
        confirmText: 'Archive',
        destructive: true,
        onConfirm: () => archive.mutate({ conversationId: c.id, archived: true }),
      });
    },
    [archive],
  );

  const doBlock = useCallback(
    (c: Conversation) => {
      const contactId = blockTargetContactId(c);
      if (!contactId) return;
      const vars = { contactId, contactPhone: c.contactPhone };
      if (isConversationBlocked(c, isBlocked)) return block.mutate({ ...vars, blocked: false });
      confirmAlert({
        title: 'Block this sender?',
        message: blockMessage(c.contactName || c.contactPhone),
        confirmText: 'Block',
        destructive: true,
        onConfirm: () => block.mutate({ ...vars, blocked: true }),
      });
    },
    [block, isBlocked],
  );

  const doDelete = useCallback(
    (c: Conversation) =>
      confirmAlert({
        title: 'Delete Conversation?',
        message: DELETE_MESSAGE,
        confirmText: 'Delete',
        destructive: true,
        onConfirm: () => del.mutate(c.id),
      }),
    [del],
  );

  const doMute = useCallback((c: Conversation) => mute.mutate({ conversationId: c.id, muted: !c.isMuted }), [mute]);

  const run = useCallback(
    (key: RowActionKey, c: Conversation) => {
      if (key === 'pin') togglePin(c.id);
      else if (key === 'unread') unread.mutate(c.id);
      else if (key === 'archive') doArchive(c);
      else if (key === 'spam') spam.mutate({ conversationId: c.id, spam: !c.isSpam });
      else if (key === 'block') doBlock(c);
    },
    [togglePin, unread, doArchive, spam, doBlock],
  );

  return { open, run, archive: doArchive, mute: doMute, remove: doDelete };
}
