export { default } from '../../messaging/screens/ConversationScreen';
