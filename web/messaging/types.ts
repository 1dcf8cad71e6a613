// Records of the shared SMS/MMS inbox as the service sends them (only the fields the screens read).
import type { CallerGeo } from '../telephony';

export type MessageDirection = 'inbound' | 'outbound';
export type MessageStatus = 'queued' | 'sending' | 'sent' | 'delivered' | 'failed' | 'undelivered' | string;

export interface MessagingPhone {
  id: string;
  number: string;
  friendlyName: string;
  messagingEnabled: boolean;
  isActive?: boolean;
  status?: string | null;
}

export interface PhoneAccess {
  phones: MessagingPhone[];
}

export interface Conversation {
  id: string;
  contactPhone: string;
  contactName: string | null;
  contactId: string | null;
  contactRecordId: string | null;
  businessPhoneNumber: string;
  lastMessage: string;
  lastMessageAt: string | null;
  lastActivityAt?: string | null;
  lastMessageDirection: MessageDirection | null;
  lastMessageStatus: MessageStatus | null;
  lastMessageIsNote: boolean;
  unreadCount: number;
  isOptedOut: boolean;
  isArchived: boolean;
  isSpam: boolean;
  isStarred: boolean;
  isMuted: boolean;
  isBlocked?: boolean;
  assignedUserName: string | null;
  tags: string[];
  callerNameResolved?: string | null;
  callerNameSource?: string | null;
  callerGeo?: CallerGeo | null;
}

export interface ConversationDetail {
  assignedUserId: string | null;
  assignedUserName: string | null;
  isStarred: boolean;
  tags: string[];
  unreadCount: number;
}

export interface ConversationContact {
  id: string | null;
  phoneNumber: string | null;
  firstName: string | null;
  lastName: string | null;
  email: string | null;
  isBlocked?: boolean;
  isOptedOut?: boolean;
  createdAt?: string | null;
  callerNameResolved?: string | null;
  callerNameSource?: string | null;
  callerGeo?: CallerGeo | null;
}

export interface OutgoingMedia {
  uri: string;
  name: string;
  type: string;
  file?: Blob;
}

export interface SmsMessage {
  id: string;
  conversationId: string;
  direction: MessageDirection;
  from: string;
  to: string;
  fromPhoneNumber: string;
  toPhoneNumber: string;
  body: string;
  status: MessageStatus;
  error_code?: string;
  createdAt: string;
  readAt: string | null;
  media_urls: string[];
  isInternalNote: boolean;
  mentions: string[];
  userName: string | null;
  userAvatar: string | null;
  sentBy: { id: string; firstName: string } | null;
  // Only in the client's cache:
  localMedia?: OutgoingMedia[];
  idempotencyKey?: string;
  sendOutcomeUnconfirmed?: boolean;
}

export interface ConversationPage {
  conversation: ConversationDetail;
  contact: ConversationContact;
  messages: SmsMessage[];
}

export interface SendMessageInput {
  body?: string;
  media?: OutgoingMedia[];
  isInternalNote?: boolean;
  mentions?: string[];
}

export interface OrgUser {
  id: string;
  firstName: string | null;
  lastName: string | null;
  email: string;
  role: string;
}

export interface SmsTemplate {
  id: string;
  name: string;
  body: string;
  category: string | null;
}

export interface SmsContact {
  id: string;
  firstName: string | null;
  lastName: string | null;
  phoneNumber: string;
  email: string | null;
  tags: string[];
}

export interface DeliveryEvent {
  type: string;
  description: string;
  createdAt: string;
  errorCode: string | null;
  carrierCode: string | null;
}

export type ConversationFilterValue = 'mine' | 'unread' | 'starred' | 'archived' | 'spam' | 'blocked';

export interface ConversationFilters {
  phoneNumber?: string;
  search?: string;
  archived?: boolean;
  filter?: ConversationFilterValue;
}

export interface ConversationCursor {
  cursorAt: string;
  cursorId: string;
  cursorUnread: number;
  cursorOpt: 0 | 1;
  cursorActivityAt?: string;
}

export interface MessagePageCursor {
  beforeAt: string;
  beforeId: string;
}

export interface SendOutcome {
  inProgress: boolean;
}
