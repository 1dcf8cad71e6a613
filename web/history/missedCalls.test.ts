import { countUnseenMissed, EPOCH_WATERMARK, parseWatermark } from './missedCalls';
import type { CdrRecord } from './types';

const call = (id: string, callDate: string, over: Partial<CdrRecord> = {}): CdrRecord =>
  ({ id, direction: 'inbound', billsec: 0, callDate, src: '+15125550123', dst: '1001', ...over }) as CdrRecord;

describe('countUnseenMissed', () => {
  const seen = new Date('2026-01-05T12:00:00Z');
  it.each([
    [
      'three unanswered inbound, one before the watermark',
      [call('a', '2026-01-05T11:00:00Z'), call('b', '2026-01-05T13:00:00Z'), call('c', '2026-01-05T14:00:00Z')],
      2,
    ],
    ['outbound unanswered never counts', [call('a', '2026-01-05T13:00:00Z', { direction: 'outbound' })], 0],
    ['declined never counts', [call('a', '2026-01-05T13:00:00Z', { metadata: { outcome: 'declined' } })], 0],
    ['answered never counts', [call('a', '2026-01-05T13:00:00Z', { billsec: 5 })], 0],
    ['billsec absent is answered', [call('a', '2026-01-05T13:00:00Z', { billsec: undefined })], 0],
    [
      'null and internal directions count',
      [call('a', '2026-01-05T13:00:00Z', { direction: null }), call('b', '2026-01-05T13:00:01Z', { direction: 'internal' })],
      2,
    ],
    ['unparseable date never counts', [call('a', 'not a date')], 0],
    ['blank-separated date with a two-digit zone', [call('a', '2026-01-05 13:00:00+00')], 1],
    ['exactly at the watermark is seen', [call('a', '2026-01-05T12:00:00Z')], 0],
  ])('%s', (_n, records, want) => expect(countUnseenMissed(records, seen)).toBe(want));

  it('is 0 without list data and counts everything against the epoch', () => {
    expect(countUnseenMissed(undefined, seen)).toBe(0);
    expect(countUnseenMissed([call('a', '2001-01-01T00:00:00Z')], EPOCH_WATERMARK)).toBe(1);
  });
});

describe('parseWatermark', () => {
  it.each([
    [null, EPOCH_WATERMARK.toISOString()],
    ['garbage', EPOCH_WATERMARK.toISOString()],
    ['2026-01-05T12:00:00.000Z', '2026-01-05T12:00:00.000Z'],
  ])('%p', (text, iso) => expect(parseWatermark(text).toISOString()).toBe(iso));
});
