export { default } from '../session/screens/DeleteAccountScreen';
