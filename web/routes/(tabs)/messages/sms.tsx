export { default } from '../../../messaging/screens/SmsInboxScreen';
