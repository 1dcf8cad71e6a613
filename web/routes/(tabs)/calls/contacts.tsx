import { ContactsScreen } from '../../../telephony/screens/ContactsScreen';

export default ContactsScreen;
