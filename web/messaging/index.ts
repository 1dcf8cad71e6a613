// Public names of the messaging layer for routes and neighbours.
export { getActiveConversation, setActiveConversation } from './activeConversation';
export { usePhoneAccess, useConversationsUnread } from './queries/conversations';
export { eligibleSendFromNumbers, describeSendFromNumber, conversationBusinessNumber } from './sendFrom';
export { parseSmsDate } from './dates';
export { registerMessagingBadge } from './badge';
export type { Conversation, SmsMessage, PhoneAccess, MessagingPhone } from './types';
