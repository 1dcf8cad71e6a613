// Who the far end is: the party text and number shown for a call, read from its remote identity and from
// the P-Asserted-Identity, Remote-Party-ID and connected-line headers of the network's messages.
import { cleanDisplayText, cleanSipDisplayName, unquoteSipDisplayName } from './displayName';
import type { HeaderReader } from '../sipAnswers';

export function stripTenantPrefix(user: string): string {
  const at = user.lastIndexOf('-');
  if (at < 0) return user;
  const before = user.slice(0, at);
  const after = user.slice(at + 1);
  if (/^\d+$/.test(after) && before !== '' && !/^\d+$/.test(before)) return after;
  return user;
}

interface RemoteIdentityHolder {
  remoteIdentity?: { displayName?: string; uri?: { user?: string | null } };
}

// Both parts come from the network: the name is unquoted and cleaned, the user part cleaned.
export function formatRemoteParty(holder: RemoteIdentityHolder | null | undefined): string {
  const name = cleanSipDisplayName(holder?.remoteIdentity?.displayName) ?? '';
  const user = cleanDisplayText(stripTenantPrefix((holder?.remoteIdentity?.uri?.user ?? '').trim())) ?? '';
  if (name && user) return `${name} (${user})`;
  return name || user || 'Unknown';
}

export function remoteNumberFromInvitation(holder: RemoteIdentityHolder | null | undefined): string | null {
  try {
    const user = stripTenantPrefix((holder?.remoteIdentity?.uri?.user ?? '').trim());
    if (!user || user === 'anonymous') return null;
    return user;
  } catch {
    return null;
  }
}

export interface ParsedPai {
  displayName?: string;
  uri: { user: string };
}

const PAI_BRACKET_RE = /^\s*(?:"((?:[^"\\]|\\.)*)"|([^<"]*?))\s*<sip:([^@;>]+)(?:@[^;>]*)?(?:;[^>]*)?>/i;
const PAI_BARE_RE = /^\s*sip:([^@;>\s]+)(?:@[^;>\s]*)?/i;

export function parsePaiHeader(value: string | null | undefined): ParsedPai | null {
  if (typeof value !== 'string') return null;
  const m = PAI_BRACKET_RE.exec(value);
  if (m) {
    const quoted = m[1] !== undefined ? unquoteSipDisplayName(`"${m[1]}"`).trim() : undefined;
    const unquoted = m[2] !== undefined ? m[2].trim() : undefined;
    const displayName = quoted !== undefined ? quoted : unquoted || undefined;
    const out: ParsedPai = { uri: { user: m[3] } };
    if (displayName) out.displayName = displayName;
    return out;
  }
  const b = PAI_BARE_RE.exec(value);
  if (b) return { uri: { user: b[1] } };
  return null;
}

function firstHeader(message: unknown, name: string): string | undefined {
  try {
    const m = message as HeaderReader | null | undefined;
    if (!m || typeof m.getHeader !== 'function') return undefined;
    return m.getHeader(name) ?? undefined;
  } catch {
    return undefined;
  }
}

function identityFromMessage(message: unknown): ParsedPai | null {
  const raw = firstHeader(message, 'P-Asserted-Identity') ?? firstHeader(message, 'Remote-Party-ID');
  if (!raw) return null;
  const parsed = parsePaiHeader(raw);
  if (!parsed) return null;
  if (!parsed.uri.user && !parsed.displayName) return null;
  if (parsed.uri.user === 'anonymous') return null;
  return parsed;
}

export function readRemoteIdentityFromResponse(message: unknown): string | null {
  const id = identityFromMessage(message);
  if (!id) return null;
  return formatRemoteParty({ remoteIdentity: { displayName: id.displayName, uri: id.uri } });
}

export function readRemoteNumberFromResponse(message: unknown): string | null {
  const id = identityFromMessage(message);
  if (!id) return null;
  return remoteNumberFromInvitation({ remoteIdentity: { uri: id.uri } });
}

export function connectedLineFromRequest(request: unknown): { party: string; number: string | null } | null {
  const party = readRemoteIdentityFromResponse(request);
  if (!party) return null;
  return { party, number: readRemoteNumberFromResponse(request) };
}

function matchDigits(value: string | null | undefined): string {
  let d = String(value ?? '').replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('1')) d = d.slice(1);
  return d;
}

export function sameCallerNumber(a: string | null | undefined, b: string | null | undefined): boolean {
  const x = matchDigits(a);
  return x !== '' && x === matchDigits(b);
}
