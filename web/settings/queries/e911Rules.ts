// When the emergency-location prompt may show and when it checks again: a confirmation's
// liveness and expiry, the call surface's busy test, the settle and snooze times.

export interface LocationChoice {
  id: string;
  name: string;
  oneLine?: string;
}

export interface DispatchableLocation {
  orvikNomadic?: boolean;
  source?: string | null;
  snapshot?: { locationId?: string | null; locationName?: string | null; expiresAt?: string | null } | null;
  choices: LocationChoice[];
}

export interface CallSurfaceState {
  callState: string;
  consultState?: string;
  hasPendingCall: boolean;
  hasHeldCall: boolean;
  preInviteAnswered: boolean;
  nativeCallUuid: string | null;
  onInCallScreen: boolean;
}

export const CONFIRMATION_SOURCES: readonly string[] = ['orvik_confirmation_location', 'orvik_confirmation_freeform'];
export const SNOOZE_MS = 3_600_000;
export const CALL_SETTLE_MS = 4_000;
/** Timers longer than this overflow the platform's 32-bit delay. */
export const MAX_TIMER_MS = 2_000_000_000;

function expiryOf(location: DispatchableLocation | null | undefined): number | null {
  const text = location?.snapshot?.expiresAt;
  if (typeof text !== 'string') return null;
  const t = Date.parse(text);
  return Number.isFinite(t) ? t : null;
}

export function hasLiveConfirmation(location: DispatchableLocation | null | undefined, now: number): boolean {
  if (!location || typeof location.source !== 'string' || !CONFIRMATION_SOURCES.includes(location.source)) return false;
  const expiry = expiryOf(location);
  return expiry !== null && expiry > now;
}

export function needsConfirmation(location: DispatchableLocation | null | undefined, now: number): boolean {
  return !!location && location.orvikNomadic === true && !hasLiveConfirmation(location, now);
}

export function msUntilExpiry(location: DispatchableLocation | null | undefined, now: number): number | null {
  if (!hasLiveConfirmation(location, now)) return null;
  return (expiryOf(location) as number) - now;
}

/** When to check again after reading a live confirmation: a second after it ends. */
export function recheckDelayMs(location: DispatchableLocation | null | undefined, now: number): number | null {
  const left = msUntilExpiry(location, now);
  return left === null ? null : Math.min(left + 1000, MAX_TIMER_MS);
}

export function isCallSurfaceBusy(s: CallSurfaceState): boolean {
  return (
    s.callState !== 'idle' ||
    (s.consultState !== undefined && s.consultState !== 'idle') ||
    s.hasPendingCall ||
    s.hasHeldCall ||
    s.preInviteAnswered ||
    !!s.nativeCallUuid ||
    s.onInCallScreen
  );
}

/** The current location's id when it is one of the choices, else nothing. */
export function preselectedChoice(location: DispatchableLocation | null | undefined): string | null {
  const id = location?.snapshot?.locationId;
  return id && location?.choices.some((c) => c.id === id) ? id : null;
}
