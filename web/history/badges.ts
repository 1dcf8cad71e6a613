// Lends the unseen missed-call, unread voicemail and unread fax counts to the tab frame's Calls and
// Messages badges; runs when the module loads, before the tab bar first renders.
import { registerTabBadgeSources } from '../ui/frame/tabBadges';
import { useFaxUnreadCount } from './queries/fax';
import { useMissedCallsBadge } from './queries/missedCalls';
import { useVoicemailUnreadCount } from './queries/voicemail';

registerTabBadgeSources({ useMissedCallsUnread: useMissedCallsBadge, useVoicemailUnreadCount, useFaxUnreadCount });
