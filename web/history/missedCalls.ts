// Which missed calls the Calls badge counts: unanswered, not declined, not outbound, newer than
// the moment the user last looked at the list.
import { parseTimeValue } from './frame';
import { isDeclinedCall } from './rowKind';
import type { CdrRecord } from './types';

export const MISSED_CALLS_SEEN_KEY = '@orvik/missed-calls-seen-at';
export const EPOCH_WATERMARK = new Date('1970-01-01T00:00:00Z');

export function countUnseenMissed(records: readonly CdrRecord[] | undefined, seenAt: Date): number {
  if (!records) return 0;
  const mark = seenAt.getTime();
  let n = 0;
  for (const r of records) {
    if (r.direction === 'outbound' || r.billsec !== 0 || isDeclinedCall(r.metadata)) continue;
    const at = parseTimeValue(r.callDate);
    if (at !== null && at > mark) n++;
  }
  return n;
}

/** The stored watermark text as a date; anything unreadable is the epoch. */
export function parseWatermark(text: string | null | undefined): Date {
  const t = typeof text === 'string' ? Date.parse(text) : NaN;
  return Number.isNaN(t) ? EPOCH_WATERMARK : new Date(t);
}
