import {
  conversationRowActions,
  derivePreview,
  inboxFilters,
  rowInitials,
  sortInboxRows,
  unreadBadgeText,
  visibleConversations,
} from './inboxRules';
import type { Conversation } from './types';

const c = (id: string, extra: Partial<Conversation> = {}) =>
  ({ id, contactPhone: `+1512555${id.padStart(4, '0')}`, lastMessageAt: null, ...extra }) as Conversation;

describe('inbox rules', () => {
  it('builds the filters, empty for the default view', () => {
    expect(inboxFilters(null, '  ', 'all')).toEqual({});
    expect(inboxFilters('+15125550100', ' ann ', 'blocked')).toEqual({ phoneNumber: '+15125550100', search: 'ann', filter: 'blocked' });
  });

  it('shows blocked senders only under Blocked, judging absent flags by the local list', () => {
    const rows = [c('1', { isBlocked: true }), c('2', { isBlocked: false }), c('3'), c('4')];
    const local = (n: string) => n.endsWith('0003');
    expect(visibleConversations(rows, 'blocked', local).map((r) => r.id)).toEqual(['1', '3']);
    expect(visibleConversations(rows, 'unread', local).map((r) => r.id)).toEqual(['2', '4']);
  });

  it('puts pinned rows first, each part newest first, ties in service order', () => {
    const rows = [
      c('a', { lastMessageAt: '2026-01-05T10:00:00Z' }),
      c('b', { lastMessageAt: '2026-01-05T12:00:00Z' }),
      c('p1', { lastMessageAt: '2026-01-01T10:00:00Z' }),
      c('p2', { lastMessageAt: '2026-01-02T10:00:00Z' }),
      c('x', { lastMessageAt: 'garbage' }),
      c('y', { lastMessageAt: null }),
    ];
    expect(sortInboxRows(rows, new Set(['p1', 'p2'])).map((r) => r.id)).toEqual(['p2', 'p1', 'b', 'a', 'x', 'y']);
  });

  it.each([
    [{ lastMessage: '  ', lastMessageIsNote: false, lastMessageDirection: 'inbound' }, 'No messages yet'],
    [{ lastMessage: ' call me ', lastMessageIsNote: true, lastMessageDirection: 'outbound' }, 'Note: call me'],
    [{ lastMessage: 'ok', lastMessageIsNote: false, lastMessageDirection: 'outbound' }, 'You: ok'],
    [{ lastMessage: 'hi', lastMessageIsNote: false, lastMessageDirection: 'inbound' }, 'hi'],
  ] as const)('preview %j', (row, text) => {
    expect(derivePreview(row as never)).toBe(text);
  });

  it('lists the row actions with their labels', () => {
    expect(conversationRowActions(c('1', { isArchived: true, isSpam: false }), { pinned: true, blocked: false })).toEqual([
      { key: 'pin', label: 'Unpin', destructive: false, icon: 'Pin' },
      { key: 'unread', label: 'Mark Unread', destructive: false, icon: 'MailOpen' },
      { key: 'archive', label: 'Unarchive', destructive: false, icon: 'ArchiveRestore' },
      { key: 'spam', label: 'Mark as Spam', destructive: false, icon: 'ShieldAlert' },
      { key: 'block', label: 'Block Sender', destructive: true, icon: 'Ban' },
    ]);
    expect(conversationRowActions(c('1', { isSpam: true }), { pinned: false, blocked: true }).map((a) => a.icon)).toEqual([
      'Pin',
      'MailOpen',
      'Archive',
      'ShieldCheck',
      'Ban',
    ]);
    expect(conversationRowActions(c('1', { isSpam: true }), { pinned: false, blocked: true }).map((a) => [a.label, a.destructive])).toEqual(
      [
        ['Pin to Top', false],
        ['Mark Unread', false],
        ['Archive', false],
        ['Not Spam', false],
        ['Unblock Sender', false],
      ],
    );
  });

  it.each([
    ['Maria Lopez', 'ML'],
    ['maria', 'MA'],
    ['Ann Marie Lee', 'AL'],
    ['(512) 555-0123', ''],
    ['  ', ''],
  ])('initials of %j', (title, initials) => {
    expect(rowInitials(title)).toBe(initials);
  });

  it('caps the unread badge', () => {
    expect(unreadBadgeText(150)).toBe('99+');
    expect(unreadBadgeText(99)).toBe('99');
  });
});
