export { default } from '../messaging/screens/NewMessageScreen';
