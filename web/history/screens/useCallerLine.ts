// What a call row or the details hero shows for the other party: name, number label, geo and
// line type, with the directory consulted for colleagues and forwarding callers.
import { cdrRemoteParty, cdrRoutingNote, origCallerLookupKey } from '../callFacts';
import { buildCallerDisplay, formatCallEndpoint, formatPhone } from '../frame';
import { useContactName } from '../services';
import type { CdrRecord } from '../types';

export function useCallerLine(record: CdrRecord) {
  const remote = cdrRemoteParty(record) ?? null;
  const numberLabel = formatCallEndpoint(remote, { formatNumber: formatPhone, fallback: 'Unknown caller' });
  const { name: directoryName } = useContactName(remote);
  const { name: origCallerName } = useContactName(origCallerLookupKey(record.origCaller) ?? null);
  const display = buildCallerDisplay({
    directoryName,
    resolvedName: record.callerNameResolved,
    geo: record.callerGeo,
    numberLabel,
  });
  return { remote, numberLabel, display, note: cdrRoutingNote(record, { origCallerName }) };
}
