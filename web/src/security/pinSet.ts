// The public-key pins of the mobile builds' TLS pinning: the SHA-256 hashes (base64) of the subject
// public keys of the certificate authorities the service's certificates chain to. The web view
// checks certificates itself, so the desktop builds the options but never applies them.
// Each pin was computed from the authority's published certificate (its chain verified against
// the ISRG roots): openssl x509 -pubkey -noout | openssl pkey -pubin -outform der |
// openssl dgst -sha256 -binary | base64.
import { buildConfig } from '../config/buildConfig';

// Let's Encrypt intermediates
export const PIN_LE_E7 = 'y7xVm0TVJNahMr2sZydE2jQH8SquXV9yLF9seROHHHU=';
export const PIN_LE_E8 = 'iFvwVyJSxnQdyaUvUERIf+8qk7gRze3612JMwoO3zdU=';
export const PIN_LE_YE1 = 'brzvtCELCIZUo4sD/qPX0ccRtPsd3DY6RfmxpOU9oB4=';
export const PIN_LE_YE2 = 's/tdAOmUzd8syaTuqfgGvFcn6DzA5Cmb+Vby1ST+U3Y=';
export const PIN_LE_YE3 = 'ppiiCCS+BOR6GjPE+kiHMb6SAR8jox6QDiyibJwqz84=';
export const PIN_LE_YR1 = 'LoMHBotttiDko50Gi13uXW71eIy7LAttI+rYT8wXF4w=';
export const PIN_LE_YR2 = 'nWN7PSep5XDQdge5zK24CnCRXHr3KvzhKEGxsdqCX9E=';
export const PIN_LE_YR3 = 'UaqofZhLVZrGnpKfiIoCLYMuCJ/026CkErUQG8pLx5k=';
// ISRG roots
export const PIN_ISRG_ROOT_X1 = 'C5+lpZ7tcVwmwQIMcRtPbsQtWLABXhQzejna0wHFr8M=';
export const PIN_ISRG_ROOT_X2 = 'diGVwiVYbubAI3RW4hB9xU8e/CH2GnkuvVFZE8zmgzI=';
export const PIN_ISRG_ROOT_YE = 'sCkq5UWXjg+7mKu9lMhhYF5bGLsy7VI/UNW3tccdR7w=';
export const PIN_ISRG_ROOT_YR = 'fk6IOKit1ild5647BH06ujSIq5XbCgqlbYl6ANhhi88=';

export const PIN_SET: readonly string[] = Object.freeze([
  PIN_LE_E7,
  PIN_LE_E8,
  PIN_LE_YE1,
  PIN_LE_YE2,
  PIN_LE_YE3,
  PIN_LE_YR1,
  PIN_LE_YR2,
  PIN_LE_YR3,
  PIN_ISRG_ROOT_X1,
  PIN_ISRG_ROOT_X2,
  PIN_ISRG_ROOT_YE,
  PIN_ISRG_ROOT_YR,
]);

export const PIN_SET_EXPIRATION = '2027-12-31';

function hostOf(origin: string): string | null {
  const m = /^[a-z][a-z0-9+.-]*:\/\/([^/:?#]+)/i.exec(origin);
  return m ? m[1].toLowerCase() : null;
}

/** The API origin's host and the configured SIP edge hosts. */
export const PINNED_HOSTS: readonly string[] = Object.freeze(
  [hostOf(buildConfig.apiOrigin), ...buildConfig.sipEdgeHosts].filter((h): h is string => !!h),
);

export interface PinningOptions {
  includeSubdomains: false;
  publicKeyHashes: string[];
  expirationDate: string;
}

export function buildPinningOptions(): Record<string, PinningOptions> {
  return Object.fromEntries(
    PINNED_HOSTS.map((host) => [host, { includeSubdomains: false, publicKeyHashes: [...PIN_SET], expirationDate: PIN_SET_EXPIRATION }]),
  );
}

const SPKI_PIN = /^[A-Za-z0-9+/]{43}=$/;

/** The problems of a pin set, none for a sound one. */
export function validatePinSet(pins: readonly string[] = PIN_SET): string[] {
  const problems: string[] = [];
  if (pins.length < 2) problems.push(`pin set must contain at least 2 pins (found ${pins.length})`);
  const seen = new Set<string>();
  for (const pin of pins) {
    if (!SPKI_PIN.test(pin)) problems.push(`pin is not a valid base64 SHA-256 SPKI hash: "${pin}"`);
    if (seen.has(pin)) problems.push(`duplicate pin: "${pin}"`);
    seen.add(pin);
  }
  return problems;
}
