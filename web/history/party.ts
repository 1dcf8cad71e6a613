// Who a call record was with, and how it reached the user (transfer or forwarding).
import { formatForwardedFrom, formatTransferNote } from '../telephony';
import { formatPhone } from '../ui/format';
import type { CdrRecord } from './types';

export function cdrRemoteParty(record: CdrRecord): string | undefined {
  const raw = record.remoteParty !== undefined && record.remoteParty !== null
    ? record.remoteParty
    : record.direction === 'outbound'
      ? record.dst
      : record.src;
  return typeof raw === 'string' && raw.trim() ? raw : undefined;
}

/** The directory key of the first caller: only an extension (2 to 6 digits) is looked up. */
export function origCallerLookupKey(origCaller: string | null | undefined): string | undefined {
  const t = (origCaller ?? '').trim();
  return /^[0-9]{2,6}$/.test(t) ? t : undefined;
}

export function cdrRoutingNote(record: CdrRecord | null | undefined, opts: { origCallerName?: string | null } = {}): string | null {
  if (!record) return null;
  return formatTransferNote(record) ?? formatForwardedFrom(record, { name: opts.origCallerName, formatNumber: formatPhone });
}
