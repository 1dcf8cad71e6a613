export { default } from '../../session/screens/LoginScreen';
