import { VoicemailPinScreen } from '../history';

export default VoicemailPinScreen;
