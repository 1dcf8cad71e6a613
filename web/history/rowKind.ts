// How a call record is shown: one of six kinds, identical in recents, call details and Home.
import type { CdrMetadata, CdrRecord } from './types';

export type RecentsRowKind = 'declined' | 'missed' | 'blocked' | 'outbound' | 'unclassified' | 'inbound';

export const RECENTS_ROW_LABEL: Record<RecentsRowKind, string> = {
  declined: 'Declined',
  missed: 'Missed',
  blocked: 'Blocked outbound',
  outbound: 'Outbound',
  unclassified: 'Unclassified',
  inbound: 'Inbound',
};

/** The destination carrier's spam analytics refused this outbound call. */
export const isCarrierBlocked = (metadata: CdrMetadata | null | undefined): boolean => metadata?.analyticsBlocked === true;

/** The user declined this inbound call. */
export const isDeclinedCall = (metadata: CdrMetadata | null | undefined): boolean => metadata?.outcome === 'declined';

type KindFacts = Pick<CdrRecord, 'direction' | 'billsec' | 'metadata'>;

export function recentsRowKind(record: KindFacts): RecentsRowKind {
  if (record.direction === 'outbound') return isCarrierBlocked(record.metadata) ? 'blocked' : 'outbound';
  // billsec exactly 0 is the one test for an unanswered call; an absent value counts as answered.
  if (record.billsec === 0) return isDeclinedCall(record.metadata) ? 'declined' : 'missed';
  if (record.direction === null) return 'unclassified';
  return 'inbound';
}
