import { TransferScreen } from '../telephony/screens/TransferScreen';

export default TransferScreen;
