// Lends the voicemail and fax unread counts to the tab frame's Calls and Messages badges.
import { registerTabBadgeSources } from '../ui/frame/tabBadges';
import { useFaxUnreadCount } from './queries/fax';
import { useVoicemailUnreadCount } from './queries/voicemail';

registerTabBadgeSources({ useVoicemailUnreadCount, useFaxUnreadCount });
