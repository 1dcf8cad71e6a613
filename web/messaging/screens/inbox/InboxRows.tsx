// The inbox's rows: the loaded pages narrowed by the filter and blocked senders, pinned ones first,
// in a windowed list, or the screen's empty view when none is left. A fresh answer of the same list
// (a text came in, a refresh) is drawn in the background, in slices that leave the page free between
// frames: with hundreds of pages loaded the rows that move into view would otherwise be drawn in one
// long task. A list's first answer, and another list (a filter, a search), are drawn at once, never
// as the rows of the one before it. This part reads no store itself (the screen hands it the answer):
// a background draw of a part that reads one is thrown away and done again in one go whenever that
// store changed meanwhile, and in a burst of texts the list's query changes every few hundred ms.
import React, { useDeferredValue, useMemo } from 'react';
import type { RefreshControlProps } from 'react-native';

import { WindowedList } from '../../../ui/WindowedList';
import { sortInboxRows, visibleConversations, type InboxFilter } from '../../inboxRules';
import type { Conversation } from '../../types';
import { ConversationRow } from './ConversationRow';
import { SwipeGroup } from './SwipeRow';

const rowKey = (r: Conversation) => r.id;
// a row's height before it is drawn: the avatar and its padding
const ROW_HEIGHT = 69;

export interface InboxAnswer {
  data: { pages: readonly unknown[] } | undefined;
  /** Which list the answer is of. */
  filters: unknown;
}

export interface InboxRowsProps {
  /** The list's latest answer, with the list it is of; kept while neither changes. */
  answer: InboxAnswer;
  filter: InboxFilter;
  isBlocked: (n: string) => boolean;
  pinnedIds: Set<string>;
  showLineBadge: boolean;
  directoryName: (phone: string | null | undefined) => string | undefined;
  onOpen: (row: Conversation) => void;
  onShowActions: (row: Conversation) => void;
  onArchive: (row: Conversation) => void;
  onMute: (row: Conversation) => void;
  onDelete: (row: Conversation) => void;
  refreshControl: React.ReactElement<RefreshControlProps>;
  footer: React.ReactElement;
  /** Drawn instead of the list when no row is left. */
  renderEmpty: () => React.ReactElement;
}

export function InboxRows(p: InboxRowsProps) {
  const drawn = useDeferredValue(p.answer);
  const data = drawn.filters === p.answer.filters && drawn.data !== undefined ? drawn.data : p.answer.data;
  const { filter, isBlocked, pinnedIds } = p;
  const rows = useMemo(() => {
    const flat = (data?.pages ?? []).flatMap((page) => (Array.isArray(page) ? (page as Conversation[]) : []));
    return sortInboxRows(visibleConversations(flat, filter, isBlocked), pinnedIds);
  }, [data, filter, isBlocked, pinnedIds]);
  if (rows.length === 0) return p.renderEmpty();
  return (
    <SwipeGroup>
      <WindowedList
        testID="conversation-list"
        data={rows}
        keyExtractor={rowKey}
        estimatedItemHeight={ROW_HEIGHT}
        initialNumToRender={15}
        maxToRenderPerBatch={10}
        windowSize={9}
        refreshControl={p.refreshControl}
        renderItem={({ item, index }) => (
          <ConversationRow
            conversation={item}
            onPress={p.onOpen}
            onLongPress={p.onShowActions}
            onShowActions={p.onShowActions}
            onArchive={p.onArchive}
            onMute={p.onMute}
            onDelete={p.onDelete}
            isMuted={item.isMuted === true}
            isPinned={pinnedIds.has(item.id)}
            borderTop={index > 0}
            showLineBadge={p.showLineBadge}
            directoryName={p.directoryName(item.contactPhone)}
          />
        )}
        ListFooterComponent={p.footer}
      />
    </SwipeGroup>
  );
}
