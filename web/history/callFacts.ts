// Pure rules over one call record: the other party, the routing note, the route id and the
// duration and direction texts the screens print.
import { formatForwardedFrom, formatPhone, formatTransferNote } from './frame';
import type { CdrRecord } from './types';

const hasText = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** The other party: the service's own answer when present (even blank), else dst/src by direction. */
export function cdrRemoteParty(record: Pick<CdrRecord, 'remoteParty' | 'direction' | 'src' | 'dst'>): string | undefined {
  const candidate = record.remoteParty != null ? record.remoteParty : record.direction === 'outbound' ? record.dst : record.src;
  return hasText(candidate) ? candidate : undefined;
}

/** The key under which a forwarding caller is looked up in the directory: extensions only. */
export function origCallerLookupKey(origCaller: string | null | undefined): string | undefined {
  if (typeof origCaller !== 'string') return undefined;
  const trimmed = origCaller.trim();
  return /^[0-9]{2,6}$/.test(trimmed) ? trimmed : undefined;
}

export function cdrRoutingNote(record: CdrRecord | null | undefined, options: { origCallerName?: string | null } = {}): string | null {
  if (!record) return null;
  return (
    formatTransferNote(record) ?? formatForwardedFrom(record, { name: options.origCallerName ?? null, formatNumber: formatPhone }) ?? null
  );
}

const ROUTE_ID = /^[A-Za-z0-9._-]{1,128}$/;

/** A route parameter accepted as a call id (ids reach request paths and the cache). */
export function sanitizeCallRouteId(param: unknown): string | undefined {
  const value = Array.isArray(param) ? param[0] : param;
  return typeof value === 'string' && ROUTE_ID.test(value) ? value : undefined;
}

/** A row's duration: "2m 5s", "42s", nothing for an unanswered call. */
export function rowDurationText(billsec: unknown): string {
  if (typeof billsec !== 'number' || !Number.isFinite(billsec) || billsec <= 0) return '';
  const s = Math.floor(billsec);
  const minutes = Math.floor(s / 60);
  return minutes > 0 ? `${minutes}m ${s % 60}s` : `${s}s`;
}

/** The details card's duration: "1h 2m 5s", "9s", "No answer" for 0. */
export function detailsDurationText(billsec: unknown): string {
  if (billsec === 0) return 'No answer';
  if (typeof billsec !== 'number' || !Number.isFinite(billsec) || billsec < 0) return '';
  const s = Math.floor(billsec);
  const parts: [number, string][] = [
    [Math.floor(s / 3600), 'h'],
    [Math.floor((s % 3600) / 60), 'm'],
    [s % 60, 's'],
  ];
  const first = parts.findIndex(([n]) => n > 0);
  if (first < 0) return '0s';
  return parts
    .slice(first)
    .map(([n, unit]) => `${n}${unit}`)
    .join(' ');
}

const DIRECTION_LABEL: Record<string, string> = { inbound: 'Inbound', outbound: 'Outbound', internal: 'Internal' };

export function directionLabel(record: Pick<CdrRecord, 'direction' | 'isInternal'>): string | null {
  if (record.direction === null) return 'Unclassified';
  const base = typeof record.direction === 'string' ? DIRECTION_LABEL[record.direction] : undefined;
  if (!base) return null;
  const internalToo = (record.direction === 'inbound' || record.direction === 'outbound') && record.isInternal === true;
  return internalToo ? `${base} \u00B7 Internal` : base;
}
