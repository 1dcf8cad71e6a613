// Public names of the history subsystem.
export { VoicemailScreen } from './screens/VoicemailScreen';
export { VoicemailPinScreen } from './screens/VoicemailPinScreen';
export { FaxListScreen } from './screens/FaxListScreen';
export { SendFaxScreen } from './screens/SendFaxScreen';
export { FaxDetailScreen } from './screens/FaxDetailScreen';
export { useVoicemailUnreadCount } from './queries/voicemail';
export { useFaxUnreadCount } from './queries/fax';
