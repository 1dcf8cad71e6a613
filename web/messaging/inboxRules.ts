// What the inbox shows: the filters, which rows a filter keeps, their order, the preview line
// and the row actions.
import type { Conversation, ConversationFilterValue, ConversationFilters } from './types';

export type InboxFilter = 'all' | ConversationFilterValue;

export const INBOX_FILTERS: { value: InboxFilter; label: string }[] = [
  { value: 'all', label: 'All' },
  { value: 'mine', label: 'Assigned to me' },
  { value: 'unread', label: 'Unread' },
  { value: 'starred', label: 'Starred' },
  { value: 'archived', label: 'Archived' },
  { value: 'spam', label: 'Spam' },
  { value: 'blocked', label: 'Blocked' },
];

export function inboxFilters(line: string | null, search: string, filter: InboxFilter): ConversationFilters {
  const f: ConversationFilters = {};
  if (line) f.phoneNumber = line;
  const q = search.trim();
  if (q) f.search = q;
  if (filter !== 'all') f.filter = filter;
  return f;
}

export function isConversationBlocked(c: Conversation, isBlockedNumber: (n: string) => boolean): boolean {
  if (typeof c.isBlocked === 'boolean') return c.isBlocked;
  return !!c.contactPhone && isBlockedNumber(c.contactPhone);
}

export function visibleConversations(rows: Conversation[], filter: InboxFilter, isBlockedNumber: (n: string) => boolean): Conversation[] {
  const wantBlocked = filter === 'blocked';
  return rows.filter((r) => isConversationBlocked(r, isBlockedNumber) === wantBlocked);
}

const timeOf = (c: Conversation) => {
  const t = c.lastMessageAt ? Date.parse(c.lastMessageAt) : NaN;
  return Number.isNaN(t) ? 0 : t;
};

/** Pinned first, then newest first; ties keep the service's order (the sort is stable). */
export function sortInboxRows(rows: Conversation[], pinned: Set<string>): Conversation[] {
  // each row's key once, not once per comparison: a big inbox holds thousands of loaded rows
  const keyed = rows.map((row, i) => ({ row, i, pinned: pinned.has(row.id) ? 0 : 1, t: timeOf(row) }));
  keyed.sort((a, b) => a.pinned - b.pinned || b.t - a.t || a.i - b.i);
  return keyed.map((k) => k.row);
}

export function blockTargetContactId(c: Conversation): string | null {
  return c.contactRecordId || c.contactId || null;
}

export function derivePreview(c: Pick<Conversation, 'lastMessage' | 'lastMessageIsNote' | 'lastMessageDirection'>): string {
  const text = (c.lastMessage ?? '').trim();
  if (!text) return 'No messages yet';
  if (c.lastMessageIsNote) return `Note: ${text}`;
  if (c.lastMessageDirection === 'outbound') return `You: ${text}`;
  return text;
}

export const archiveLabel = (archived: boolean) => (archived ? 'Unarchive' : 'Archive');
export const spamLabel = (spam: boolean) => (spam ? 'Not Spam' : 'Mark as Spam');
export const blockLabel = (blocked: boolean) => (blocked ? 'Unblock Sender' : 'Block Sender');

export type RowActionKey = 'pin' | 'unread' | 'archive' | 'spam' | 'block';
/** The icons of the row actions, by their names in the icon set. */
export type RowActionIcon = 'Pin' | 'MailOpen' | 'Archive' | 'ArchiveRestore' | 'ShieldCheck' | 'ShieldAlert' | 'Ban';
export interface RowAction {
  key: RowActionKey;
  label: string;
  destructive: boolean;
  icon: RowActionIcon;
}

export function conversationRowActions(c: Conversation, { pinned, blocked }: { pinned: boolean; blocked: boolean }): RowAction[] {
  return [
    { key: 'pin', label: pinned ? 'Unpin' : 'Pin to Top', destructive: false, icon: 'Pin' },
    { key: 'unread', label: 'Mark Unread', destructive: false, icon: 'MailOpen' },
    { key: 'archive', label: archiveLabel(!!c.isArchived), destructive: false, icon: c.isArchived ? 'ArchiveRestore' : 'Archive' },
    { key: 'spam', label: spamLabel(!!c.isSpam), destructive: false, icon: c.isSpam ? 'ShieldCheck' : 'ShieldAlert' },
    { key: 'block', label: blockLabel(blocked), destructive: !blocked, icon: 'Ban' },
  ];
}

export const unreadBadgeText = (n: number) => (n > 99 ? '99+' : String(n));

/** Avatar initials: none without an ASCII letter (a person icon shows instead). */
export function rowInitials(title: string): string {
  const t = title.trim();
  if (!t || !/[A-Za-z]/.test(t)) return '';
  const words = t.split(/\s+/);
  const raw =
    words.length >= 2 ? `${Array.from(words[0])[0]}${Array.from(words[words.length - 1])[0]}` : Array.from(words[0]).slice(0, 2).join('');
  return raw.toUpperCase();
}
