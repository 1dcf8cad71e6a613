import { recentsRowKind, RECENTS_ROW_LABEL } from './rowKind';
import type { CdrRecord } from './types';

type Case = Pick<CdrRecord, 'direction' | 'billsec' | 'metadata'>;

describe('row kind of a call record', () => {
  it.each<[string, Case, string]>([
    ['outbound, unanswered', { direction: 'outbound', billsec: 0 }, 'Outbound'],
    ['outbound, talked', { direction: 'outbound', billsec: 40 }, 'Outbound'],
    ['outbound, blocked by carrier analytics', { direction: 'outbound', billsec: 0, metadata: { analyticsBlocked: true } }, 'Blocked outbound'],
    ['outbound, analytics flag not exactly true', { direction: 'outbound', billsec: 0, metadata: { analyticsBlocked: 'yes' as never } }, 'Outbound'],
    ['inbound, unanswered', { direction: 'inbound', billsec: 0 }, 'Missed'],
    ['inbound, declined by the user', { direction: 'inbound', billsec: 0, metadata: { outcome: 'declined' } }, 'Declined'],
    ['unclassified, unanswered', { direction: null, billsec: 0 }, 'Missed'],
    ['unclassified, declined', { direction: null, billsec: 0, metadata: { outcome: 'declined' } }, 'Declined'],
    ['unclassified, talked', { direction: null, billsec: 12 }, 'Unclassified'],
    ['internal, unanswered', { direction: 'internal', billsec: 0 }, 'Missed'],
    ['internal, talked', { direction: 'internal', billsec: 30 }, 'Inbound'],
    ['inbound, talk time absent counts as answered', { direction: 'inbound' }, 'Inbound'],
    ['unclassified, talk time absent', { direction: null }, 'Unclassified'],
    ['an unknown direction text, talked', { direction: 'sideways', billsec: 5 }, 'Inbound'],
  ])('%s → %s', (_name, record, label) => {
    expect(RECENTS_ROW_LABEL[recentsRowKind(record)]).toBe(label);
  });
});
