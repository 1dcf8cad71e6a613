// How a call record is shown: one of six kinds, the same in the recents list, the details and Home.
import type { CdrRecord } from './types';

export type RecentsRowKind = 'declined' | 'missed' | 'blocked' | 'outbound' | 'unclassified' | 'inbound';

export const RECENTS_ROW_LABEL: Record<RecentsRowKind, string> = {
  declined: 'Declined',
  missed: 'Missed',
  blocked: 'Blocked outbound',
  outbound: 'Outbound',
  unclassified: 'Unclassified',
  inbound: 'Inbound',
};

export const isCarrierBlocked = (metadata: CdrRecord['metadata'] | undefined): boolean => metadata?.analyticsBlocked === true;

export const isDeclinedCall = (metadata: CdrRecord['metadata'] | undefined): boolean => metadata?.outcome === 'declined';

export function recentsRowKind(record: Pick<CdrRecord, 'direction' | 'billsec' | 'metadata'>): RecentsRowKind {
  if (record.direction === 'outbound') return isCarrierBlocked(record.metadata) ? 'blocked' : 'outbound';
  // exactly 0 is the one test for an unanswered call: an absent billsec counts as answered
  if (record.billsec === 0) return isDeclinedCall(record.metadata) ? 'declined' : 'missed';
  if (record.direction === null) return 'unclassified';
  return 'inbound';
}
