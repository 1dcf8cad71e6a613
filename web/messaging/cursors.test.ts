jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { conversationListPath, conversationPagePath } from './api';
import { nextConversationCursor, olderMessagesCursor } from './cursors';
import type { Conversation, ConversationPage, SmsMessage } from './types';

const row = (i: number, extra: Partial<Conversation> = {}) =>
  ({
    id: `+1512555${String(i).padStart(4, '0')}:+15125550100`,
    lastMessageAt: '2026-01-05T10:00:00Z',
    unreadCount: 2,
    isOptedOut: false,
    ...extra,
  }) as Conversation;
const rows = (n: number, last: Partial<Conversation> = {}) => Array.from({ length: n }, (_, i) => row(i, i === n - 1 ? last : {}));

describe('conversation list cursor', () => {
  it.each([
    ['a page of 24 rows ends the list', rows(24), undefined],
    ['a full page whose last row has no time ends it', rows(25, { lastMessageAt: null }), undefined],
    ['a full page whose last row has no id ends it', rows(25, { id: '' }), undefined],
    [
      'a full page continues from its last row',
      rows(25, { unreadCount: undefined as unknown as number, isOptedOut: true, lastActivityAt: '2026-01-05T11:00:00Z' }),
      {
        cursorAt: '2026-01-05T10:00:00Z',
        cursorId: '+15125550024:+15125550100',
        cursorUnread: 0,
        cursorOpt: 1,
        cursorActivityAt: '2026-01-05T11:00:00Z',
      },
    ],
    [
      'no activity time: no cursorActivityAt',
      rows(25),
      { cursorAt: '2026-01-05T10:00:00Z', cursorId: '+15125550024:+15125550100', cursorUnread: 2, cursorOpt: 0 },
    ],
  ])('%s', (_name, page, expected) => {
    expect(nextConversationCursor(page)).toEqual(expected);
  });

  it('goes into the query in order, encoded, after the filters', () => {
    const cursor = nextConversationCursor(rows(25))!;
    expect(conversationListPath({ phoneNumber: '+15125550100', search: 'a b', filter: 'unread', compositeCursor: cursor, limit: 25 })).toBe(
      '/v2/portal/messages/conversations?phoneNumber=%2B15125550100&search=a+b&filter=unread&cursorAt=2026-01-05T10%3A00%3A00Z&cursorId=%2B15125550024%3A%2B15125550100&cursorUnread=2&cursorOpt=0&limit=25',
    );
    expect(conversationListPath({})).toBe('/v2/portal/messages/conversations');
  });
});

const msg = (id: string, createdAt: string) => ({ id, createdAt }) as SmsMessage;
const page = (messages: SmsMessage[]) => ({ messages }) as ConversationPage;
const fifty = (last: SmsMessage) => page([...Array.from({ length: 49 }, (_, i) => msg(`m${i}`, '2026-01-05T10:00:00Z')), last]);

describe('older-messages cursor', () => {
  it.each([
    ['49 messages: no older page', page(Array.from({ length: 49 }, (_, i) => msg(`m${i}`, '2026-01-05T10:00:00Z'))), undefined],
    ['50 whose last time does not parse: none', fifty(msg('m49', 'yesterday-ish')), undefined],
    ['50 whose last has no id: none', fifty(msg('', '2026-01-05T10:00:00Z')), undefined],
    [
      'a zone-less space-separated time is re-written as UTC ISO',
      fifty(msg('m49', '2026-01-05 09:30')),
      { beforeAt: new Date(2026, 0, 5, 9, 30).toISOString(), beforeId: 'm49' },
    ],
    ['an offset time', fifty(msg('m49', '2026-01-05T09:30:00+0200')), { beforeAt: '2026-01-05T07:30:00.000Z', beforeId: 'm49' }],
  ])('%s', (_name, p, expected) => {
    expect(olderMessagesCursor(p)).toEqual(expected);
  });

  // a send appends its message to the last page before the service answers; failed, it stays there
  const sending = { ...msg(String(-Date.UTC(2026, 0, 6)), '2026-01-06T00:00:00.000Z'), status: 'sending' } as SmsMessage;
  const failed = { ...msg(String(-Date.UTC(2026, 0, 6, 1)), '2026-01-06T01:00:00.000Z'), status: 'failed' } as SmsMessage;
  const server = (n: number) => Array.from({ length: n }, (_, i) => msg(`s${i}`, `2026-01-05T10:${String(59 - i).padStart(2, '0')}:00Z`));
  it.each([
    [
      'a full page with a sending message appended still pages from its oldest',
      page([...server(50), sending]),
      { beforeAt: '2026-01-05T10:10:00.000Z', beforeId: 's49' },
    ],
    ['and with a failed one beside it', page([...server(50), sending, failed]), { beforeAt: '2026-01-05T10:10:00.000Z', beforeId: 's49' }],
    ['a short page does not become full by one', page([...server(49), sending]), undefined],
    ['wherever the client put its message', page([sending, ...server(50)]), { beforeAt: '2026-01-05T10:10:00.000Z', beforeId: 's49' }],
    ['a page of nothing but client messages ends the conversation', page([sending, failed]), undefined],
  ])('with messages of the client: %s', (_name, p, expected) => {
    expect(olderMessagesCursor(p)).toEqual(expected);
  });

  it('encodes the conversation id and the cursor in the path', () => {
    expect(
      conversationPagePath('+15125550123:+15125550100', { before: { beforeAt: '2026-01-05T07:30:00.000Z', beforeId: 'm 1' }, limit: 50 }),
    ).toBe('/v2/portal/messages/conversations/%2B15125550123%3A%2B15125550100?beforeAt=2026-01-05T07%3A30%3A00.000Z&beforeId=m+1&limit=50');
    expect(conversationPagePath('a/b?c', { q: '  hi  ' })).toBe('/v2/portal/messages/conversations/a%2Fb%3Fc?q=hi');
    expect(conversationPagePath('x', { q: '   ' })).toBe('/v2/portal/messages/conversations/x');
  });
});
