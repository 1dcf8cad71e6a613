// Lends the unseen missed-call count to the Calls tab badge; runs when the module loads, before
// the tab bar first renders.
import { registerTabBadgeSources } from '../ui/frame';
import { useMissedCallsBadge } from './queries/missedCalls';

registerTabBadgeSources({ useMissedCallsUnread: useMissedCallsBadge });
