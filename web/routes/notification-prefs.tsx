import { NotificationPrefsScreen } from '../settings/screens/NotificationPrefsScreen';

export default NotificationPrefsScreen;
