// What a call row or the details hero shows for the other party: name, number label, geo and
// line type, with the directory consulted for colleagues and forwarding callers.
import { cdrRemoteParty, cdrRoutingNote, origCallerLookupKey } from '../callFacts';
import { buildCallerDisplay, formatCallEndpoint, formatPhone } from '../frame';
import { useContactLookup } from '../services';
import type { CdrRecord } from '../types';

export type ContactLookup = (number: string | null | undefined) => string | undefined;

export function callerLine(record: CdrRecord, nameOf: ContactLookup) {
  const remote = cdrRemoteParty(record) ?? null;
  const numberLabel = formatCallEndpoint(remote, { formatNumber: formatPhone, fallback: 'Unknown caller' });
  const directoryName = nameOf(remote);
  const origCallerName = nameOf(origCallerLookupKey(record.origCaller) ?? null);
  const display = buildCallerDisplay({
    directoryName,
    resolvedName: record.callerNameResolved,
    geo: record.callerGeo,
    numberLabel,
  });
  return { remote, numberLabel, display, note: cdrRoutingNote(record, { origCallerName }) };
}

export function useCallerLine(record: CdrRecord) {
  return callerLine(record, useContactLookup());
}
