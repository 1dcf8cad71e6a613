import type { CallDirection, CallState } from '../../types';
import { bannerStatus, bannerTone, inCallActivitySeen, inCallStateLine, pendingCallerLabel, shouldDismissInCall } from './callRules';

describe('in-call leaving rule', () => {
  it.each<[CallState, boolean, boolean, boolean]>([
    // state, waiting call, activity seen → leave
    ['idle', false, true, true],
    ['idle', false, false, false], // opened with no call: never leaves by itself
    ['idle', true, true, false], // a second call waits
    ['established', false, true, false],
    ['terminating', false, true, false],
  ])('%s pending=%s seen=%s → %s', (state, pending, seen, leave) => {
    expect(shouldDismissInCall(state, pending, seen)).toBe(leave);
  });

  it.each<[CallState, boolean, boolean]>([
    ['idle', false, false],
    ['idle', true, true],
    ['ringing', false, true],
  ])('activity seen %s pending=%s → %s', (s, p, out) => expect(inCallActivitySeen(s, p)).toBe(out));
});

it.each<[CallState, boolean, string]>([
  ['initiating', false, 'Calling\u2026'],
  ['ringing', false, 'Ringing\u2026'],
  ['established', false, '01:02'],
  ['established', true, 'On hold'],
  ['terminating', false, 'Ending\u2026'],
  ['idle', false, ''],
])('in-call state line %s held=%s → %p', (s, held, out) => expect(inCallStateLine(s, held, '01:02')).toBe(out));

describe('call banner', () => {
  it.each<[CallState, boolean, CallDirection, string | null, string]>([
    ['terminating', true, 'inbound', 'Ending\u2026', 'error'],
    ['established', true, 'outbound', 'On hold', 'warning'],
    ['established', false, 'outbound', '00:07', 'success'],
    ['ringing', false, 'inbound', 'Incoming\u2026', 'warning'],
    ['ringing', false, 'outbound', 'Calling\u2026', 'warning'],
    ['initiating', false, 'outbound', 'Calling\u2026', 'warning'],
    ['idle', false, null, null, 'warning'],
  ])('%s held=%s %s → %p in %s', (state, held, dir, status, tone) => {
    expect(bannerStatus(state, held, dir, '00:07')).toBe(status);
    expect(bannerTone(state, held)).toBe(tone);
  });
});

it.each([
  ['2125550100', 'fmt'],
  ['Front Desk', 'Front Desk'],
  ['', 'Unknown'],
  [null, 'Unknown'],
])('waiting caller %p', (from, out) => {
  expect(pendingCallerLabel(from, () => 'fmt')).toBe(out);
});
