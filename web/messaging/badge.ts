// Lends the unread count of the unfiltered conversation list to the tab frame's Messages badge.
import { registerTabBadgeSources } from '../ui/frame/tabBadges';
import { useConversationsUnread } from './queries/conversations';

let registered = false;

export function registerMessagingBadge(): void {
  if (registered) return;
  registered = true;
  registerTabBadgeSources({ useConversationsUnread });
}
