// Dial targets and emergency numbers.
import { infoAlert, isDesktopClass } from '../frame';
import type { SipStatus } from '../types';

export const EMERGENCY_DIAL_CODES: readonly string[] = ['911', '988', '112', '999', '000'];
export const PLATFORM_EMERGENCY_CODES: readonly string[] = ['911', '988', '112'];
export const SELF_HANDOFF_ECHO_WINDOW_MS = 30000;

export type EmergencyDialResult = { handled: false } | { handled: true; code: string; handoffOk: boolean };

const DIAL_STRING_RE = /^(?:1[2-9]\d{2}[2-9]\d{6}|011[1-9]\d{5,14})$/;

export function toDialString(text: string): string {
  const trimmed = String(text ?? '').trim();
  if (!trimmed) return '';
  const noTrunk = trimmed.replace(/\(\s*0\s*\)/g, '');
  const digits = noTrunk.replace(/\D/g, '');
  if (!digits) return '';
  let candidate = '';
  if (noTrunk.includes('+')) candidate = digits.startsWith('1') ? digits : `011${digits}`;
  else if (digits.startsWith('011')) candidate = digits;
  else if (digits.startsWith('00')) candidate = `011${digits.slice(2)}`;
  else if (digits.length === 10) candidate = `1${digits}`;
  else if (digits.length === 11 && digits.startsWith('1')) candidate = digits;
  return DIAL_STRING_RE.test(candidate) ? candidate : '';
}

export function toSipDialTarget(text: string): string {
  const trimmed = String(text ?? '').trim();
  if (!trimmed) return '';
  if (trimmed.includes('@')) return trimmed;
  if (/^[\d*#]+$/.test(trimmed)) return trimmed;
  let feature = '';
  let rest = trimmed;
  const fm = /^(\*\d{2})(?=[\s+(.-])/.exec(trimmed);
  if (fm) {
    feature = fm[1];
    rest = trimmed.slice(feature.length);
  }
  const converted = toDialString(rest);
  return feature + (converted || rest.replace(/[\s().-]/g, ''));
}

export function normalizeDialedDigits(value: unknown): string {
  if (value === null || value === undefined) return '';
  let text = String(value).trim();
  if (!text) return '';
  const plus = text.startsWith('+');
  if (text.startsWith('*67')) text = text.slice(3);
  if (text.includes('*')) return '';
  const digits = text.replace(/\D/g, '');
  if (plus && digits.startsWith('1') && EMERGENCY_DIAL_CODES.includes(digits.slice(1))) return digits.slice(1);
  return digits;
}

export function isEmergencyDialCode(value: unknown): boolean {
  return EMERGENCY_DIAL_CODES.includes(normalizeDialedDigits(value));
}

/** The engine places these without waiting for the line. */
export function isEngineEmergencyTarget(value: unknown): boolean {
  const code = normalizeDialedDigits(value);
  return EMERGENCY_DIAL_CODES.includes(code) || PLATFORM_EMERGENCY_CODES.includes(code);
}

let selfHandoff: { code: string; at: number } | null = null;

export function wasRecentSelfHandoff(code: string, now: number = Date.now()): boolean {
  if (!selfHandoff || selfHandoff.code !== normalizeDialedDigits(code)) return false;
  const age = now - selfHandoff.at;
  return age >= 0 && age <= SELF_HANDOFF_ECHO_WINDOW_MS;
}

function safeAlert(title: string, message: string): void {
  try {
    infoAlert(title, message);
  } catch {
    // an alert that cannot be shown is ignored
  }
}

const phoneKeypadText = (code: string) => `Dial ${code} directly from your phone's keypad now.`;
const desktopNotConnectedText = (code: string) =>
  `Korvanet Orvik isn't connected on this computer, so it can't place this call. Dial ${code} from a phone now.`;

export function openTelLink(url: string): void {
  if (typeof window === 'undefined' || !window.location) throw new Error('No window to open the dialler from');
  window.location.href = url;
}

export async function handoffToNativeDialer(code: string, open: (url: string) => void = openTelLink): Promise<boolean> {
  selfHandoff = { code, at: Date.now() };
  try {
    open(`tel:${code}`);
    return true;
  } catch {
    safeAlert("Couldn't open your dialer", phoneKeypadText(code));
    return false;
  }
}

export function alertEmergencyLinkNotConnected(code: string): void {
  if (isDesktopClass()) safeAlert(`Call ${code} from a phone`, desktopNotConnectedText(code));
  else safeAlert(`Call ${code} from a phone`, phoneKeypadText(code));
}

export async function maybeHandleEmergencyDial(
  number: unknown,
  status: SipStatus,
  open?: (url: string) => void,
): Promise<EmergencyDialResult> {
  let code: string;
  try {
    code = normalizeDialedDigits(number);
  } catch {
    return { handled: false };
  }
  if (!EMERGENCY_DIAL_CODES.includes(code)) return { handled: false };
  if (status === 'registered') return { handled: false };
  try {
    const ok = await handoffToNativeDialer(code, open);
    if (ok && isDesktopClass()) safeAlert(`Call ${code} from a phone`, desktopNotConnectedText(code));
    return { handled: true, code, handoffOk: ok };
  } catch {
    safeAlert(`Call ${code} from a phone`, phoneKeypadText(code));
    return { handled: true, code, handoffOk: false };
  }
}
