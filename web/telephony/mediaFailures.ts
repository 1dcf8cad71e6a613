// Which failures of a call's media setup lie with this device (no microphone, permission refused) and
// which with the negotiation, read from the errors the browser and SIP.js raise.
export const SESSION_GONE_BEFORE_MEDIA = 'SessionGoneBeforeMediaError';
export const CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE = 'The call could not be connected — audio setup failed. Ask the caller to try again.';
export const MEDIA_FAILURE_NAMES = ['NotFoundError', 'NotAllowedError', 'NotReadableError', 'OverconstrainedError'];

function textOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (value && typeof value === 'object' && typeof (value as { message?: unknown }).message === 'string') {
    return (value as { message: string }).message;
  }
  return String(value);
}

function nameOf(value: unknown): string | undefined {
  if (value && typeof value === 'object' && typeof (value as { name?: unknown }).name === 'string') {
    return (value as { name: string }).name;
  }
  return undefined;
}

function isErrorObject(value: unknown): boolean {
  return !!value && typeof value === 'object' && typeof (value as { name?: unknown }).name === 'string';
}

export function isMissingDtlsFingerprintError(value: unknown): boolean {
  return /without DTLS fingerprint/i.test(textOf(value));
}

export function readSdpDirection(value: unknown): 'offer' | 'answer' | 'unknown' {
  const t = textOf(value);
  if (/remote offer sdp/i.test(t)) return 'offer';
  if (/remote answer sdp/i.test(t)) return 'answer';
  return 'unknown';
}

export function isSessionGoneBeforeMediaError(value: unknown): boolean {
  return isErrorObject(value) && nameOf(value) === SESSION_GONE_BEFORE_MEDIA;
}

function standsAsWord(text: string, word: string): boolean {
  return new RegExp(`(?:^|[ :])${word}(?![A-Za-z0-9_])`).test(text);
}

export function isClientMediaEnvironmentError(value: unknown): boolean {
  if (isErrorObject(value) && MEDIA_FAILURE_NAMES.includes(nameOf(value) as string)) return true;
  const t = typeof value === 'string' ? value : textOf(value);
  return MEDIA_FAILURE_NAMES.some((n) => standsAsWord(t, n));
}

export function isMicPermissionDeniedError(value: unknown): boolean {
  if (value && typeof value === 'object' && nameOf(value) === 'NotAllowedError') return true;
  const t = typeof value === 'string' ? value : textOf(value);
  return standsAsWord(t, 'NotAllowedError');
}
