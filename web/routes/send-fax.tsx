import { SendFaxScreen } from '../history';

export default SendFaxScreen;
