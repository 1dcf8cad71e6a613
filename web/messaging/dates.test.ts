import {
  buildMessageListWithSeparators,
  formatDateSeparator,
  formatTimeOfDay,
  groupMessagesByDay,
  normalizeSmsDateString,
  parseSmsDate,
} from './dates';
import type { SmsMessage } from './types';

describe('normalizeSmsDateString', () => {
  it.each([
    ['2025-01-05 09:30', '2025-01-05T09:30:00'],
    ['2025-01-05T09:30:15Z', '2025-01-05T09:30:15Z'],
    [' 2025-01-05T09:30:15.1Z ', '2025-01-05T09:30:15.100Z'],
    ['2025-01-05T09:30:15.123456+02', '2025-01-05T09:30:15.123+02:00'],
    ['2025-01-05T09:30:15-0530', '2025-01-05T09:30:15-05:30'],
    ['2025-01-05T09:30:15+05:30', '2025-01-05T09:30:15+05:30'],
    ['05/01/2025 09:30', null],
    ['2025-01-05', null],
    ['', null],
  ])('%j → %j', (input, expected) => {
    expect(normalizeSmsDateString(input)).toBe(expected);
  });

  it('reads a zone-less time as local time and falls back to the platform parser', () => {
    expect(parseSmsDate('2025-01-05 09:30')!.getTime()).toBe(new Date(2025, 0, 5, 9, 30).getTime());
    expect(parseSmsDate('Sun, 05 Jan 2025 09:30:00 GMT')!.toISOString()).toBe('2025-01-05T09:30:00.000Z');
    expect(parseSmsDate('not a date')).toBeNull();
    expect(parseSmsDate('')).toBeNull();
    expect(parseSmsDate(null)).toBeNull();
  });
});

const m = (id: string, createdAt: string) => ({ id, createdAt }) as SmsMessage;

describe('day groups', () => {
  const now = new Date(2025, 2, 10, 12, 0); // the day after a spring-forward change in many zones

  it('labels today and yesterday by calendar day', () => {
    expect(formatDateSeparator(new Date(2025, 2, 10, 0, 5), now)).toBe('Today');
    expect(formatDateSeparator(new Date(2025, 2, 9, 0, 30), now)).toBe('Yesterday');
    expect(formatDateSeparator(new Date(2025, 2, 8, 23, 59), now)).not.toMatch(/Today|Yesterday/);
  });

  // the formatters are made once and kept: each text must still be the one Date's own method writes
  it.each([new Date(2025, 2, 8, 23, 59), new Date(2024, 11, 31, 0, 0), new Date(2025, 6, 4, 13, 7), new Date(2025, 0, 1, 12, 30)])(
    'writes %s as the default locale does',
    (d) => {
      expect(formatDateSeparator(d, now)).toBe(d.toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric' }));
      expect(formatTimeOfDay(d)).toBe(d.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }));
    },
  );

  it('sorts by time, then id; untimed messages go last under the last day', () => {
    const list = [m('b', '2025-03-10T09:00:00'), m('x', 'garbage'), m('a', '2025-03-10 09:00'), m('c', '2025-03-09T23:00:00')];
    const groups = groupMessagesByDay(list, now);
    expect(groups.map((g) => [g.label, g.messages.map((x) => x.id)])).toEqual([
      ['Yesterday', ['c']],
      ['Today', ['a', 'b', 'x']],
    ]);
    const items = buildMessageListWithSeparators(list, now);
    expect(items.map((i) => (i.type === 'date' ? i.key : i.data.id))).toEqual(['date-2025-3-9', 'c', 'date-2025-3-10', 'a', 'b', 'x']);
  });

  it('a thread of only untimed messages has no separator', () => {
    expect(buildMessageListWithSeparators([m('x', ''), m('y', 'nope')], now).map((i) => i.type)).toEqual(['message', 'message']);
  });
});
