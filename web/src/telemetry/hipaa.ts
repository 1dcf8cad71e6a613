// The HIPAA opt-out that silences telemetry.

export const HIPAA_TELEMETRY_MARKER = 'orvik.hipaa_telemetry_off';

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readHipaaTelemetryMarker(): boolean {
  try {
    return storage()?.getItem(HIPAA_TELEMETRY_MARKER) === '1';
  } catch {
    return false;
  }
}

let optOut = readHipaaTelemetryMarker();
let closed = false;
let onOptOut: (() => void) | null = null;

export function isHipaaTelemetryOff(): boolean {
  return optOut;
}

/** Registered by the SDK set-up: clears the user and breadcrumbs and closes the client. */
export function setHipaaCloseHandler(handler: () => void): void {
  onOptOut = handler;
}

export function applyHipaaTelemetryMode(flag: unknown): void {
  if (flag === true) {
    optOut = true;
    try {
      storage()?.setItem(HIPAA_TELEMETRY_MARKER, '1');
    } catch {
      // storage unavailable: the flag still holds for this run
    }
    if (!closed) {
      closed = true;
      try {
        onOptOut?.();
      } catch {
        // closing is best effort
      }
    }
  } else if (flag === false) {
    optOut = false;
    try {
      storage()?.removeItem(HIPAA_TELEMETRY_MARKER);
    } catch {
      // ignored
    }
  }
}

export function __resetHipaaForTests(): void {
  optOut = readHipaaTelemetryMarker();
  closed = false;
}
