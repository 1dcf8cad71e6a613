// Texts of a follow-up's meta line and of the Follow-ups tab's call label.
import { formatCallEndpoint, formatPhone, parseTimeValue } from '../frame';
import type { MyFollowUpRow } from '../types';

export function dueText(dueAt: unknown, locale?: string): string | null {
  if (typeof dueAt !== 'string') return null;
  const t = parseTimeValue(dueAt);
  if (t === null) return null;
  const when = new Date(t).toLocaleString(locale, { weekday: 'short', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
  return `Due ${when}`;
}

export function confidenceText(confidence: unknown): string | null {
  return typeof confidence === 'number' && Number.isFinite(confidence) ? `${Math.round(confidence * 100)}%` : null;
}

export function followUpCallLabel(row: Pick<MyFollowUpRow, 'callCaller' | 'callCallee' | 'callUniqueid'>): string {
  const endpoint = row.callCaller ?? row.callCallee ?? row.callUniqueid;
  return formatCallEndpoint(endpoint, { formatNumber: formatPhone, fallback: 'Call' });
}

/** The message of a failed mark-done alert: the error's own words unless it is a bare status. */
export function markDoneFailureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : '';
  return message && !/^HTTP \d/.test(message) ? message : 'Please try again.';
}
