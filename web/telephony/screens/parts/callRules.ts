// Small decisions shared by the call screens and the call banner.
import type { CallDirection, CallState } from '../../types';

export function inCallActivitySeen(callState: CallState, hasPendingCall: boolean): boolean {
  return callState !== 'idle' || hasPendingCall;
}

export function shouldDismissInCall(callState: CallState, hasPendingCall: boolean, activitySeen: boolean): boolean {
  return callState === 'idle' && !hasPendingCall && activitySeen;
}

export function inCallStateLine(callState: CallState, isOnHold: boolean, timerText: string): string {
  switch (callState) {
    case 'initiating':
      return 'Calling\u2026';
    case 'ringing':
      return 'Ringing\u2026';
    case 'established':
      return isOnHold ? 'On hold' : timerText;
    case 'terminating':
      return 'Ending\u2026';
    default:
      return '';
  }
}

export type BannerTone = 'error' | 'success' | 'warning';

export function bannerStatus(callState: CallState, isOnHold: boolean, direction: CallDirection, timerText: string): string | null {
  if (callState === 'terminating') return 'Ending\u2026';
  if (isOnHold) return 'On hold';
  if (callState === 'established') return timerText;
  if (callState === 'ringing') return direction === 'inbound' ? 'Incoming\u2026' : 'Calling\u2026';
  if (callState === 'initiating') return 'Calling\u2026';
  return null;
}

export function bannerTone(callState: CallState, isOnHold: boolean): BannerTone {
  if (callState === 'terminating') return 'error';
  if (callState === 'established' && !isOnHold) return 'success';
  return 'warning';
}

// The waiting call's "from": formatted when it looks like a number, else as received.
export function pendingCallerLabel(from: string | null | undefined, formatPhone: (n: string) => string): string {
  if (!from) return 'Unknown';
  return /^[\d+\s().-]+$/.test(from) ? formatPhone(from) : from;
}

/**
 * A held 0 (or "+" typed on the keyboard) types "+": the keypad has just added the 0 itself, so the
 * last character becomes "+" instead of a "+" following the 0.
 */
export function zeroBecomesPlus(digits: string): string {
  return digits ? `${digits.slice(0, -1)}+` : '+';
}
