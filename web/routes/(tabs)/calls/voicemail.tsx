import { VoicemailScreen } from '../../../history';

export default VoicemailScreen;
