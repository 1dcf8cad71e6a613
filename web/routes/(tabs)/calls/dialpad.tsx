import { DialpadRouteScreen } from '../../../telephony/screens/DialpadRouteScreen';

export default DialpadRouteScreen;
