// What a SIP answer that ends or refuses a call tells the user: its end reason, the alert shown for it and
// the Q.850 cause of its Reason header.
export type CallEndReason = 'none' | 'unavailable' | 'busy' | 'not_found' | 'declined' | 'failed';

export const CALL_END_REASON_LABEL: Record<Exclude<CallEndReason, 'none'>, string> = {
  unavailable: 'Unavailable',
  busy: 'Busy',
  not_found: 'Number not found',
  declined: 'Declined',
  failed: 'Call failed',
};

export interface SipRejectAlert {
  title: string;
  message?: string;
}

export const BUSY_ALERT_MESSAGE = 'The person you called may already be on a call. Try again in a moment.';

export function mapSipError(status?: number | null): string {
  switch (status) {
    // A call request is challenged (401/407) and answered again with the credentials; a 403 comes after
    // they were accepted (the edge refused the call itself), so it is no authentication failure.
    case 401:
      return 'Authentication failed. Please try again.';
    case 404:
      return 'Number not found.';
    case 408:
      return 'Request timed out. Check your connection.';
    case 480:
      return 'User is unavailable.';
    case 486:
      return 'Line is busy.';
    case 487:
      return 'Call was cancelled.';
    case 488:
      return 'Call settings not accepted.';
    case 503:
      return 'Service unavailable. Try again shortly.';
    case 504:
      return 'Server timeout. Try again shortly.';
  }
  if (typeof status === 'number' && status >= 500) return 'Server error. Try again.';
  return 'Call could not be completed.';
}

export interface HeaderReader {
  getHeaders?: (name: string) => string[];
  getHeader?: (name: string) => string | undefined;
}

export function readReasonHeaders(message: unknown): string[] {
  try {
    const m = message as HeaderReader | null | undefined;
    if (!m) return [];
    if (typeof m.getHeaders === 'function') {
      const all = m.getHeaders('Reason');
      if (Array.isArray(all)) return all.filter((v) => typeof v === 'string');
    }
    if (typeof m.getHeader === 'function') {
      const one = m.getHeader('Reason');
      return typeof one === 'string' ? [one] : [];
    }
  } catch {
    // unreadable message: no reasons
  }
  return [];
}

const Q850_RE = /^\s*q\.850\s*;(?:[^;]*;)*?\s*cause\s*=\s*(\d+)/i;

export function parseQ850Cause(value: string | string[] | null | undefined): number | null {
  const values = Array.isArray(value) ? value : typeof value === 'string' ? [value] : [];
  for (const v of values) {
    for (const part of String(v).split(',')) {
      const m = Q850_RE.exec(part);
      if (m) return Number(m[1]);
    }
  }
  return null;
}

export function callEndReason(status: number | null | undefined, reasons?: string[] | string | null): CallEndReason {
  switch (status) {
    case 487:
      return 'none';
    case 480:
      return 'unavailable';
    case 486:
    case 600:
      return 'busy';
    case 404:
    case 484:
      return 'not_found';
    case 603:
      return 'declined';
    case 408:
      return 'failed';
  }
  if (typeof status === 'number' && status >= 500 && status <= 599) return 'failed';
  switch (parseQ850Cause(reasons ?? [])) {
    case 1:
      return 'not_found';
    case 17:
      return 'busy';
    case 18:
    case 19:
      return 'unavailable';
    case 21:
      return 'declined';
  }
  return 'failed';
}

export function callEndReasonLabel(reason: CallEndReason): string | null {
  return reason === 'none' ? null : CALL_END_REASON_LABEL[reason];
}

export function sipRejectUserAlert(status: number | null | undefined, reasons?: string[] | null): SipRejectAlert | null {
  const reason = callEndReason(status, reasons);
  if (reason === 'none') return null;
  if (reason === 'busy') return { title: 'Busy', message: BUSY_ALERT_MESSAGE };
  if (reason === 'failed') return { title: 'Call failed', message: mapSipError(status) };
  return { title: CALL_END_REASON_LABEL[reason] };
}
