import { CallsTabsLayout } from '../../../telephony/screens/CallsTabsLayout';

export default CallsTabsLayout;
