import { WebRtcTestScreen } from '../telephony/screens/IncomingCallRoute';

export default WebRtcTestScreen;
