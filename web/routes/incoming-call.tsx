import { IncomingCallRoute } from '../telephony/screens/IncomingCallRoute';

export default IncomingCallRoute;
