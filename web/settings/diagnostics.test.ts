import { buildRows, copyAllText, diagTime, realtimeRows } from './diagnostics';

const empty = { lastTransition: null, lastTransitionAt: null, rooms: [], sessionReadyAt: null, received: {} };

describe('diagnostics rows', () => {
  it('fall back to their words when facts are missing', () => {
    expect(buildRows({ appVersion: '1.5.32' }).map((r) => r.value)).toEqual([
      '1.5.32',
      'unknown',
      'unknown',
      'embedded (no OTA)',
      'unknown',
      'no (web build)',
      'n/a',
      'unknown',
      '— (?)',
    ]);
    expect(realtimeRows(empty as never, false).map((r) => r.value)).toEqual([
      'DISCONNECTED (no transition yet @ —)',
      'NONE — realtime is deaf',
      '—',
      'none received',
      'none received',
      'none received',
    ]);
  });

  it('show live facts to the second', () => {
    const d = {
      lastTransition: 'connect',
      lastTransitionAt: '2026-03-04T05:06:07.890Z',
      rooms: ['org_acme', 'user_alice'],
      sessionReadyAt: '2026-03-04T05:06:08.000Z',
      received: { 'message:inbound': { count: 3, lastAt: '2026-03-04T06:00:00.000Z' } },
    };
    const rows = realtimeRows(d as never, true);
    expect(rows[0].value).toBe('connected (connect @ 2026-03-04 05:06:07)');
    expect(rows[1].value).toBe('org_acme\nuser_alice');
    expect(rows[3].value).toBe('3 × (last 2026-03-04 06:00:00)');
    expect(diagTime(undefined)).toBe('—');
    expect(copyAllText(rows.slice(0, 1))).toBe('Socket: connected (connect @ 2026-03-04 05:06:07)');
  });
});
