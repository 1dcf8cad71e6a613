import { formatPhone, relativeTime, relativeTimeShort } from './format';

describe('formatPhone', () => {
  it.each([
    ['15551234567', '+1 (555) 123-4567'],
    ['+1 555-123-4567', '+1 (555) 123-4567'],
    ['555-123-4567', '(555) 123-4567'],
    ['+44 20 7946 0958', '+44 20 7946 0958'],
    ['1001', '1001'],
    ['25551234567', '25551234567'],
  ])('%s → %s', (input, want) => {
    expect(formatPhone(input)).toBe(want);
  });
});

describe('relative times', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ago = (s: number) => new Date(now - s * 1000);

  it.each([
    [59, 'just now', 'now'],
    [-30, 'just now', 'now'],
    [90, '1 min. ago', '1m'],
    [3 * 3600, '3 hr. ago', '3h'],
    [26 * 3600, 'yesterday', '1d'],
    [3 * 86400, '3 days ago', '3d'],
  ])('%s s ago → %s / %s', (s, long, short) => {
    expect(relativeTime(ago(s), { now, locale: 'en-US' })).toBe(long);
    expect(relativeTimeShort(ago(s), { now, locale: 'en-US' })).toBe(short);
  });

  it.each([[null], [''], ['not a date'], [new Date('x')]])('no time for %p', (v) => {
    expect(relativeTime(v as never, { now })).toBe('');
    expect(relativeTimeShort(v as never, { now })).toBe('');
  });

  it('parses a space-separated time with a two-digit zone on the second attempt', () => {
    expect(relativeTimeShort('2026-03-10 13:00:00+03', { now, locale: 'en-US' })).toBe('2h');
  });

  it('falls back to its own texts without relative-time formatting', () => {
    const original = Intl.RelativeTimeFormat;
    (Intl as { RelativeTimeFormat?: unknown }).RelativeTimeFormat = undefined;
    try {
      expect(relativeTime(ago(86400 + 5), { now })).toBe('yesterday');
      expect(relativeTime(ago(120), { now })).toBe('2m ago');
    } finally {
      (Intl as { RelativeTimeFormat?: unknown }).RelativeTimeFormat = original;
    }
  });
});
