// Cache keys of the messaging family. Everything sits under ['sms'], which the realtime socket
// invalidates as a whole when it reconnects.
import type { ConversationFilters } from '../types';

export const smsKeys = {
  all: ['sms'] as const,
  phoneAccess: ['sms', 'phone-access'] as const,
  lists: ['sms', 'conversations'] as const,
  list: (filters: ConversationFilters) => ['sms', 'conversations', filters] as const,
  threads: ['sms', 'messages'] as const,
  thread: (id: string) => ['sms', 'messages', id] as const,
  search: (id: string, q: string) => ['sms', 'messages-search', id, q] as const,
  events: (id: string, mid: string) => ['sms', 'message-events', id, mid] as const,
  orgUsers: ['sms', 'org-users'] as const,
  contactSearch: (q: string) => ['sms', 'contact-search', q] as const,
  templates: ['sms', 'templates'] as const,
};

export const LIST_POLL_MS = 30000;
export const THREAD_POLL_MS = 5000;
