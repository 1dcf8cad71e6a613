import { InCallScreen } from '../telephony/screens/InCallScreen';

export default InCallScreen;
