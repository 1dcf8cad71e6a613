import { recentsRowKind, RECENTS_ROW_LABEL, type RecentsRowKind } from './rowKind';

describe('recentsRowKind', () => {
  const cases: [string, Record<string, unknown>, RecentsRowKind][] = [
    ['outbound unanswered stays outbound', { direction: 'outbound', billsec: 0 }, 'outbound'],
    ['outbound answered', { direction: 'outbound', billsec: 42 }, 'outbound'],
    ['outbound blocked by the carrier', { direction: 'outbound', billsec: 0, metadata: { analyticsBlocked: true } }, 'blocked'],
    ['blocked needs exactly true', { direction: 'outbound', billsec: 0, metadata: { analyticsBlocked: 'true' } }, 'outbound'],
    ['inbound unanswered', { direction: 'inbound', billsec: 0 }, 'missed'],
    ['inbound declined', { direction: 'inbound', billsec: 0, metadata: { outcome: 'declined' } }, 'declined'],
    ['null direction unanswered', { direction: null, billsec: 0 }, 'missed'],
    ['null direction declined', { direction: null, billsec: 0, metadata: { outcome: 'declined' } }, 'declined'],
    ['null direction answered', { direction: null, billsec: 12 }, 'unclassified'],
    ['internal unanswered', { direction: 'internal', billsec: 0 }, 'missed'],
    ['internal answered shows as inbound', { direction: 'internal', billsec: 30 }, 'inbound'],
    ['billsec absent counts as answered', { direction: 'inbound' }, 'inbound'],
    ['billsec absent, null direction', { direction: null }, 'unclassified'],
    ['unknown direction text', { direction: 'sideways', billsec: 5 }, 'inbound'],
    ['declined only when answered time is 0', { direction: 'inbound', billsec: 3, metadata: { outcome: 'declined' } }, 'inbound'],
  ];
  it.each(cases)('%s', (_name, record, kind) => {
    expect(recentsRowKind(record as never)).toBe(kind);
  });

  it('labels every kind', () => {
    expect(RECENTS_ROW_LABEL).toEqual({
      declined: 'Declined',
      missed: 'Missed',
      blocked: 'Blocked outbound',
      outbound: 'Outbound',
      unclassified: 'Unclassified',
      inbound: 'Inbound',
    });
  });
});
