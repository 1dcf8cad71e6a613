import { BlockedNumbersScreen } from '../settings/screens/BlockedNumbersScreen';

export default BlockedNumbersScreen;
