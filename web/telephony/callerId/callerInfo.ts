// Who is on the line, in tiers: CRM enrichment, organisation directory, device
// contact, the SIP display name, then the bare number.

export type CallerSource = 'crm' | 'directory' | 'device' | 'sip' | 'unknown';

export interface CallerInfo {
  displayName: string;
  number: string | null;
  company?: string;
  photoUrl?: string;
  source: CallerSource;
}

export interface DeviceContactMatch {
  displayName: string;
  company?: string;
  photoUrl?: string;
}

const PHONE_PUNCTUATION_ONLY = /^[\d+().\-\s]*$/;
const HAS_LETTER = /[A-Za-z\u00C0-\uFFFF]/;

// SIP display names are often the number again, "Unknown" or "anonymous"; those are no name.
export function sipDisplayName(display: string | null | undefined, number?: string | null): string | null {
  if (!display) return null;
  const name = display.replace(/\s*\([^()]*\)\s*$/, '').trim();
  if (!name) return null;
  if (PHONE_PUNCTUATION_ONLY.test(name)) return null;
  if (name === 'Unknown' || name.toLowerCase() === 'anonymous') return null;
  if (number) {
    const ownDigits = number.replace(/\D/g, '');
    if (!HAS_LETTER.test(name) && name.replace(/\D/g, '') === ownDigits) return null;
  }
  return name;
}

export interface CallerTierInput {
  number: string | null;
  sipName: string | null | undefined;
  enrichment?: { name?: string; company?: string; photoUrl?: string } | null;
  directoryName?: string | null;
  device?: DeviceContactMatch | null;
  formatPhone: (n: string) => string;
}

export function pickCallerInfo(input: CallerTierInput): CallerInfo {
  const { number, enrichment, device } = input;
  const fromDevice = { company: device?.company, photoUrl: device?.photoUrl };
  const withExtras = (displayName: string, source: CallerSource): CallerInfo => ({
    displayName,
    number,
    source,
    ...(fromDevice.company ? { company: fromDevice.company } : {}),
    ...(fromDevice.photoUrl ? { photoUrl: fromDevice.photoUrl } : {}),
  });
  if (enrichment?.name) {
    const company = enrichment.company || device?.company;
    const photoUrl = enrichment.photoUrl || device?.photoUrl;
    return {
      displayName: enrichment.name,
      number,
      source: 'crm',
      ...(company ? { company } : {}),
      ...(photoUrl ? { photoUrl } : {}),
    };
  }
  if (input.directoryName) return withExtras(input.directoryName, 'directory');
  if (device?.displayName) return withExtras(device.displayName, 'device');
  const sip = sipDisplayName(input.sipName ?? null, number);
  if (sip) return withExtras(sip, 'sip');
  return withExtras(number ? input.formatPhone(number) : 'Unknown', 'unknown');
}

// The avatar's letter: first Latin letter, else first digit, else "#"; "?" without a name.
export function callerInitial(displayName: string | null | undefined): string {
  if (!displayName) return '?';
  const letter = /[A-Za-z]/.exec(displayName);
  if (letter) return letter[0].toUpperCase();
  const digit = /\d/.exec(displayName);
  return digit ? digit[0] : '#';
}
