// The conversation screen's menus and actions: options, assignment, archive, block, delete.
import { useRouter } from 'expo-router';
import { useCallback } from 'react';

import { confirmAlert, infoAlert, optionsAlert } from '../../../ui/alerts';
import { archiveLabel, blockLabel, spamLabel } from '../../inboxRules';
import {
  useArchiveConversation,
  useAssignConversation,
  useBlockContact,
  useClaimConversation,
  useDeleteConversation,
  useMarkAsUnread,
  useMuteConversation,
  useSpamConversation,
} from '../../queries/conversations';
import { useOrgUsers } from '../../queries/directory';
import type { ConversationContact, ConversationDetail } from '../../types';
import { ARCHIVE_MESSAGE, blockMessage, DELETE_MESSAGE } from '../inbox/useRowActions';
import { orgUserLabel } from './derived';

export interface ConversationState {
  id: string;
  title: string;
  contact: ConversationContact | undefined;
  detail: ConversationDetail | undefined;
  muted: boolean;
  archived: boolean;
  spam: boolean;
  blocked: boolean;
  currentUserId: string | null;
  openTags: () => void;
}

export function useConversationActions(s: ConversationState) {
  const router = useRouter();
  const users = useOrgUsers();
  const archive = useArchiveConversation();
  const spam = useSpamConversation();
  const mute = useMuteConversation();
  const block = useBlockContact();
  const del = useDeleteConversation();
  const unread = useMarkAsUnread();
  const assign = useAssignConversation();
  const claim = useClaimConversation();

  const back = useCallback(() => {
    if (router.canGoBack()) router.back();
    else router.replace('/(tabs)/messages/sms');
  }, [router]);

  const doArchive = () => {
    if (s.archived) return archive.mutate({ conversationId: s.id, archived: false });
    confirmAlert({
      title: 'Archive conversation?',
      message: ARCHIVE_MESSAGE,
      confirmText: 'Archive',
      onConfirm: () => {
        archive.mutate({ conversationId: s.id, archived: true });
        back();
      },
    });
  };

  const doBlock = () => {
    const contactId = s.contact?.id;
    if (!contactId) return;
    const vars = { contactId, contactPhone: s.contact?.phoneNumber ?? null };
    if (s.blocked) return block.mutate({ ...vars, blocked: false });
    confirmAlert({
      title: 'Block this sender?',
      message: blockMessage(s.title),
      confirmText: 'Block',
      destructive: true,
      onConfirm: () => block.mutate({ ...vars, blocked: true }),
    });
  };

  const doDelete = () =>
    confirmAlert({
      title: 'Delete Conversation?',
      message: DELETE_MESSAGE,
      confirmText: 'Delete',
      destructive: true,
      onConfirm: () => {
        del.mutate(s.id);
        back();
      },
    });

  // Each write answers on its own promise: the mutation's per-call callbacks reach only the latest
  // call, so an assignment answered after another had started would lose its alert.
  const settle = (write: Promise<unknown>, onSuccess: (() => void) | undefined, failure: string) =>
    void write.then(onSuccess, () => infoAlert('Failed', failure));

  const assignedToMe = !!s.detail?.assignedUserId && s.detail.assignedUserId === s.currentUserId;
  const assigned = !!s.detail?.assignedUserId;

  const openAssign = () =>
    optionsAlert({
      title: 'Assign conversation',
      options: [
        ...(!assignedToMe
          ? [
              {
                text: 'Claim (assign to me)',
                onPress: () => settle(claim.mutateAsync(s.id), undefined, 'Could not claim this conversation.'),
              },
            ]
          : []),
        ...(users.data ?? []).map((u) => {
          const name = orgUserLabel(u);
          return {
            text: `${u.id === s.detail?.assignedUserId ? '✓ ' : ''}${name}`,
            onPress: () =>
              settle(
                assign.mutateAsync({ conversationId: s.id, userId: u.id }),
                () => infoAlert('Assigned', `Assigned to ${name}`),
                'Could not assign this conversation.',
              ),
          };
        }),
        ...(assigned
          ? [
              {
                text: 'Unassign',
                style: 'destructive' as const,
                onPress: () =>
                  settle(assign.mutateAsync({ conversationId: s.id, userId: null }), undefined, 'Could not unassign this conversation.'),
              },
            ]
          : []),
        { text: 'Cancel', style: 'cancel' },
      ],
    });

  const openOptions = () =>
    optionsAlert({
      title: 'Options',
      options: [
        { text: assigned ? 'Reassign…' : 'Assign…', onPress: openAssign },
        { text: 'Tags…', onPress: s.openTags },
        {
          text: 'Mark Unread',
          onPress: () => {
            unread.mutate(s.id);
            back();
          },
        },
        {
          text: s.muted ? 'Unmute Notifications' : 'Mute Notifications',
          onPress: () => mute.mutate({ conversationId: s.id, muted: !s.muted }),
        },
        { text: archiveLabel(s.archived), onPress: doArchive },
        { text: spamLabel(s.spam), onPress: () => spam.mutate({ conversationId: s.id, spam: !s.spam }) },
        ...(s.contact?.id
          ? [{ text: blockLabel(s.blocked), style: s.blocked ? undefined : ('destructive' as const), onPress: doBlock }]
          : []),
        { text: 'Delete Conversation', style: 'destructive', onPress: doDelete },
        { text: 'Cancel', style: 'cancel' },
      ],
    });

  return { openOptions, block: doBlock, back, assignedToMe };
}
