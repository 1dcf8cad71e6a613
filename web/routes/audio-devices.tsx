import { AudioDevicesScreen } from '../telephony/screens/AudioDevicesScreen';

export default AudioDevicesScreen;
