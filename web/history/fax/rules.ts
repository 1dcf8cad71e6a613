// Fax rules: the record, the sender's limits and number rule, row texts, search and route ids.
import { formatPhone } from '../../ui/format';
import type { BadgeVariant } from '../../ui/kit';

export interface FaxRecord {
  id: string;
  direction: 'inbound' | 'outbound';
  status: string;
  remoteNumber: string;
  localNumber: string;
  fileName: string | null;
  pages: number;
  pagesSent: number;
  createdAt: string;
  readAt: string | null;
  errorMessage: string | null;
  documentKey: string | null;
}

export interface FaxNumber {
  id: string;
  number: string;
  label: string;
}

export const FAX_MAX_BYTES = 15728640;
export const FAX_MIN_DIGITS = 7;
export const FAX_MAX_DIGITS = 15;

export const FILE_TOO_LARGE = { title: 'File Too Large', message: 'Please select a PDF under 15 MB.' } as const;

export type FaxDestination = { toNumber: string } | { title: string; message: string };

/** The number sent for what the user typed, or the alert that refuses it. */
export function faxDestination(typed: string): FaxDestination {
  const text = typed.trim();
  const plus = text.startsWith('+');
  const digits = text.replace(/\D+/g, '');
  if (digits.length < FAX_MIN_DIGITS) {
    return { title: 'Invalid Number', message: 'Please enter a valid fax number (at least 7 digits, optionally with a leading +).' };
  }
  if (digits.length > FAX_MAX_DIGITS) {
    return { title: 'Invalid Number', message: 'Fax number is too long (max 15 digits per E.164).' };
  }
  return { toNumber: plus || digits.length > 10 ? `+${digits}` : digits };
}

export const isUnreadInbound = (f: Pick<FaxRecord, 'direction' | 'readAt'>): boolean => f.direction === 'inbound' && !f.readAt;

export const isInProgress = (f: Pick<FaxRecord, 'status'>): boolean => f.status === 'sending' || f.status === 'queued';

const BADGES: Record<string, { label: string; variant: BadgeVariant; word: string }> = {
  received: { label: 'Received', variant: 'active', word: 'Received' },
  sent: { label: 'Sent', variant: 'active', word: 'Sent' },
  sending: { label: 'Sending…', variant: 'pending', word: 'Sending' },
  queued: { label: 'Queued', variant: 'pending', word: 'Queued' },
  partial: { label: 'Partial', variant: 'error', word: 'Partial' },
  failed: { label: 'Failed', variant: 'error', word: 'Failed' },
};

export function faxStatusBadge(status: string): { label: string; variant: BadgeVariant } {
  const b = BADGES[status];
  return b ? { label: b.label, variant: b.variant } : { label: status, variant: 'default' };
}

export function faxPageText(f: Pick<FaxRecord, 'status' | 'pages' | 'pagesSent'>): string {
  if (f.status === 'partial' && f.pages > 0) return `${f.pagesSent} / ${f.pages} pages received`;
  if (f.status === 'failed' && f.pages > 0) return `${f.pagesSent} of ${f.pages} attempted`;
  if (f.pages > 0) return `${f.pages} page${f.pages === 1 ? '' : 's'}`;
  return 'Unknown pages';
}

export function faxRowLabel(f: FaxRecord, when: string): string {
  const party = `${f.direction === 'inbound' ? 'Inbound' : 'Outbound'} fax ${f.direction === 'inbound' ? 'from' : 'to'} ${formatPhone(f.remoteNumber)}`;
  const parts = [party, BADGES[f.status]?.word ?? f.status, faxPageText(f), when];
  if (isUnreadInbound(f)) parts.push('unread');
  return parts.filter(Boolean).join(', ');
}

/** The session monitor's two lines for a fax on its way. */
export function faxMonitorText(f: FaxRecord): { title: string; progress: string } {
  const who = formatPhone(f.remoteNumber);
  return {
    title: f.direction === 'outbound' ? `Sending fax to ${who}` : `Receiving fax from ${who}`,
    progress: f.pages > 0 ? `Page ${f.pagesSent} of ${f.pages}` : 'Connecting…',
  };
}

/** The query is lower-cased, not trimmed, and looked for in the number, status and file name. */
export function faxMatchesQuery(f: FaxRecord, query: string): boolean {
  const q = query.toLowerCase();
  return [f.remoteNumber, f.localNumber, f.status, f.fileName].some((v) => (v ?? '').toLowerCase().includes(q));
}

export function sanitizeFaxRouteId(param: unknown): string | null {
  const v = Array.isArray(param) ? param[0] : param;
  return typeof v === 'string' && /^[A-Za-z0-9_-]{1,128}$/.test(v) ? v : null;
}

/** The document is shown for a fax that has one and got (at least partly) through. */
export const faxDocumentWanted = (f: Pick<FaxRecord, 'documentKey' | 'status'>): boolean =>
  !!f.documentKey && (f.status === 'sent' || f.status === 'received' || f.status === 'partial');

export const statusTitle = (status: string): string => (status ? status[0].toUpperCase() + status.slice(1) : status);

export function detailBadgeVariant(status: string): BadgeVariant {
  if (status === 'received' || status === 'sent') return 'active';
  if (status === 'sending' || status === 'queued') return 'pending';
  if (status === 'failed' || status === 'partial') return 'error';
  return 'default';
}

export function patchFaxReadAt<T extends { records: FaxRecord[] }>(list: T | undefined, id: string, readAt: string | null): T | undefined {
  if (!list) return list;
  return { ...list, records: list.records.map((f) => (f.id === id ? { ...f, readAt } : f)) };
}
