export { default } from '../../../messaging/screens/MessagesTabsLayout';
