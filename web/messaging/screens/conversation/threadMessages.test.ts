import type { ConversationPage, SmsMessage } from '../../types';
import { newestInboundId, threadMessages } from './threadMessages';

const m = (id: string, direction: 'inbound' | 'outbound', createdAt: string) => ({ id, direction, createdAt }) as SmsMessage;
const page = (...messages: SmsMessage[]) => ({ messages }) as ConversationPage;

describe('the messages of a thread', () => {
  it('shows each message once, whatever pages overlap', () => {
    // a text arrived between the first page's refetch and the second's: m3 is in both
    const pages = [
      page(m('m4', 'inbound', '2026-01-05T10:04:00Z'), m('m3', 'outbound', '2026-01-05T10:03:00Z')),
      page(m('m3', 'outbound', '2026-01-05T10:03:00Z'), m('m2', 'inbound', '2026-01-05T10:02:00Z')),
    ];
    expect(threadMessages(pages).map((x) => x.id)).toEqual(['m4', 'm3', 'm2']);
    expect(threadMessages(undefined)).toEqual([]);
    expect(threadMessages([{ messages: null } as unknown as ConversationPage])).toEqual([]);
  });

  it.each([
    [
      'the newest of the texts that came in',
      [m('a', 'inbound', '2026-01-05T10:00:00Z'), m('b', 'inbound', '2026-01-05T10:05:00Z'), m('c', 'outbound', '2026-01-05T10:09:00Z')],
      'b',
    ],
    ['none without one', [m('c', 'outbound', '2026-01-05T10:09:00Z')], null],
    ['a time that does not parse counts as oldest', [m('x', 'inbound', 'soon'), m('a', 'inbound', '2026-01-05T10:00:00Z')], 'a'],
  ])('%s', (_n, messages, expected) => {
    expect(newestInboundId(messages)).toBe(expected);
  });
});
