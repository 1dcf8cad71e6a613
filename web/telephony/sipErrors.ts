// SIP answers, headers and call records turned into the words the user sees.
import type { CallContext, CallState, SipStatus } from './types';
import { cleanDisplayText, cleanSipDisplayName, unquoteSipDisplayName } from './callerId/displayName';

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

export const SESSION_GONE_BEFORE_MEDIA = 'SessionGoneBeforeMediaError';
export const CALL_MEDIA_NEGOTIATION_FAILED_MESSAGE =
  'The call could not be connected — audio setup failed. Ask the caller to try again.';
export const MEDIA_FAILURE_NAMES = ['NotFoundError', 'NotAllowedError', 'NotReadableError', 'OverconstrainedError'];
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

interface HeaderReader {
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

// --- remote party ---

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

// --- call context ---

export const CALL_CONTEXT_VERSION = '1';
export const CALL_CONTEXT_HEADERS = {
  version: { header: 'X-KV-Ctx-V', pattern: /^1$/ },
  context: { header: 'X-KV-Call-Context', pattern: /^(?:direct|transfer|queue|ringgroup|forward)$/ },
  transferredBy: { header: 'X-KV-Transferred-By', pattern: /^\d{1,8}$/ },
  queue: { header: 'X-KV-Queue', pattern: /^\d{1,10}$/ },
  originalDid: { header: 'X-KV-Original-DID', pattern: /^\+\d{8,15}$/ },
} as const;

function readContextHeader(request: HeaderReader, key: keyof typeof CALL_CONTEXT_HEADERS): string | undefined {
  const { header, pattern } = CALL_CONTEXT_HEADERS[key];
  try {
    if (typeof request.getHeaders === 'function') {
      const all = request.getHeaders(header);
      if (Array.isArray(all) && all.length > 1) return undefined;
    }
    const value = typeof request.getHeader === 'function' ? request.getHeader(header) : undefined;
    if (typeof value !== 'string' || !pattern.test(value)) return undefined;
    return value;
  } catch {
    return undefined;
  }
}

export function parseCallContext(request: unknown): CallContext | null {
  if (!request || typeof request !== 'object') return null;
  const r = request as HeaderReader;
  if (!readContextHeader(r, 'version')) return null;
  const context = readContextHeader(r, 'context') as CallContext['context'] | undefined;
  if (!context) return null;
  const out: CallContext = { context };
  if (context === 'transfer') {
    const t = readContextHeader(r, 'transferredBy');
    if (t) out.transferredBy = t;
  }
  if (context === 'queue') {
    const q = readContextHeader(r, 'queue');
    if (q) out.queue = q;
  }
  const did = readContextHeader(r, 'originalDid');
  if (did) out.originalDid = did;
  return out;
}

export function callContextFromSession(session: unknown): CallContext | null {
  try {
    return parseCallContext((session as { request?: unknown } | null)?.request);
  } catch {
    return null;
  }
}

function lookupName(fn: ((v: string) => unknown) | undefined, v: string): string | null {
  if (!fn) return null;
  try {
    const r = fn(v);
    return typeof r === 'string' && r.trim() ? r.trim() : null;
  } catch {
    return null;
  }
}

export function describeCallContext(
  context: CallContext | null | undefined,
  lookups: { extensionName?: (ext: string) => unknown; queueName?: (q: string) => unknown } = {},
): string | null {
  if (!context) return null;
  switch (context.context) {
    case 'transfer': {
      const ext = context.transferredBy;
      if (!ext || !/^\d{1,8}$/.test(ext)) return null;
      return formatTransferredBy({ transferredByExtension: ext, transferredByName: lookupName(lookups.extensionName, ext) });
    }
    case 'queue': {
      const q = context.queue;
      const name = q && /^\d{1,10}$/.test(q) ? lookupName(lookups.queueName, q) : null;
      return name ? `${name} queue` : 'Queue call';
    }
    case 'ringgroup':
      return 'Ring group call';
    case 'forward':
      return 'Forwarded call';
    default:
      return null;
  }
}

// --- call-record labels ---

export const CALL_ENDPOINT_LABELS: Record<string, string> = {
  voice_agent: 'Ulvo AI Agent',
  voiceagent: 'Ulvo AI Agent',
  ulvo_agent: 'Ulvo AI Agent',
  voicemail: 'Voicemail',
  voicemailmain: 'Voicemail',
  voicemail_check: 'Voicemail',
  vm: 'Voicemail',
  voicemail_other: 'Voicemail (another mailbox)',
  voicemail_deposit: 'Voicemail (leave a message)',
  voicemail_deposit_direct: 'Voicemail (leave a message)',
  echo_test: 'Echo Test',
  'echo test': 'Echo Test',
  directory: 'Company Directory',
  park: 'Call Park',
  parking: 'Call Park',
  retrieve: 'Parked Call Pickup',
  call_pickup: 'Call Pickup',
  directed_pickup: 'Call Pickup',
  dnd_toggle: 'Do Not Disturb',
  cfa_toggle: 'Call Forwarding',
  cfa_set: 'Call Forwarding',
  cfb_toggle: 'Call Forwarding (busy)',
  cfna_toggle: 'Call Forwarding (no answer)',
  paging: 'Paging',
  intercom: 'Intercom',
  queue: 'Call Queue',
  ring_group: 'Ring Group',
  conference: 'Conference',
  ivr_menu: 'IVR Menu',
  route_mode_toggle: 'Day / Night Mode',
  record_on_demand: 'Call Recording',
  blocked_numbers: 'Blocked Numbers',
  hot_desk_login: 'Hot Desking Log In',
  hot_desk_logout: 'Hot Desking Log Out',
  queue_agent_login: 'Queue Agent Log In',
  queue_agent_logout: 'Queue Agent Log Out',
  queue_agent_pause: 'Queue Agent Pause',
  hangup: 'Hangup',
  external: 'External Number',
  extension: 'Extension',
};

export const CALL_TYPE_LABELS: Record<string, string> = {
  voice: 'Voice',
  voice_agent: 'Ulvo AI',
  voicemail: 'Voicemail',
  fax: 'Fax',
  conference: 'Conference',
  call: 'Call',
};

const ACRONYMS = new Set([
  'ai', 'api', 'cid', 'crm', 'did', 'dnd', 'dtmf', 'e911', 'id', 'ivr', 'mms', 'pbx', 'pin', 'pstn', 'sip', 'sms', 'tts', 'url', 'vm',
]);

export function humanizeToken(value: string | null | undefined): string {
  if (value == null) return '';
  const s = String(value);
  if (!s.trim()) return '';
  if (/\s/.test(s.trim()) && /[A-Z]/.test(s)) return s.trim();
  return s
    .split(/[\s_-]+/)
    .filter(Boolean)
    .map((w) => (ACRONYMS.has(w.toLowerCase()) ? w.toUpperCase() : w.charAt(0).toUpperCase() + w.slice(1).toLowerCase()))
    .join(' ');
}

export function formatCallEndpoint(
  token: string | null | undefined,
  opts: { tenantPrefix?: string | null; ulvoAgentName?: string | null; formatNumber?: (n: string) => string | null | undefined; fallback?: string } = {},
): string {
  const fallback = opts.fallback ?? '—';
  if (token == null || !String(token).trim()) return fallback;
  let t = String(token).trim();
  let removed = false;
  if (opts.tenantPrefix) {
    const p = `${opts.tenantPrefix}-`;
    if (t.toLowerCase().startsWith(p.toLowerCase())) {
      t = t.slice(p.length);
      removed = true;
    }
  }
  if (!removed) {
    const m = /^[A-Za-z][A-Za-z0-9-]{0,63}-(\d{1,15})$/.exec(t);
    if (m) t = m[1];
  }
  if (!/[A-Za-z]/.test(t)) {
    if (/^\+?\d+$/.test(t)) {
      const f = opts.formatNumber ? opts.formatNumber(t) : undefined;
      return f ? f : t;
    }
    return /\d/.test(t) ? t : fallback;
  }
  const label = CALL_ENDPOINT_LABELS[t.toLowerCase()];
  if (label) {
    if (label === 'Ulvo AI Agent' && opts.ulvoAgentName && opts.ulvoAgentName.trim()) {
      return `Ulvo AI Agent: ${opts.ulvoAgentName.trim()}`;
    }
    return label;
  }
  return humanizeToken(t) || fallback;
}

export function formatCallType(type: string | null | undefined, fallback = '—'): string {
  if (type == null || !String(type).trim()) return fallback;
  const key = String(type).trim().toLowerCase();
  return CALL_TYPE_LABELS[key] ?? (humanizeToken(String(type)) || fallback);
}

export function formatTransferredBy(r: { transferredByExtension?: string | null; transferredByName?: string | null }): string | null {
  const ext = (r.transferredByExtension ?? '').trim();
  const name = (r.transferredByName ?? '').trim();
  if (name && ext) return `Transferred by ${name} (x${ext})`;
  if (ext) return `Transferred by x${ext}`;
  if (name) return `Transferred by ${name}`;
  return null;
}

export function formatTransferredTo(r: { transferredTo?: string | null }): string | null {
  const v = (r.transferredTo ?? '').trim();
  if (!v) return null;
  return /^\d{2,6}$/.test(v) ? `Transferred to x${v}` : `Transferred to ${v}`;
}

export function formatTransferNote(r: {
  transferredByExtension?: string | null;
  transferredByName?: string | null;
  transferredTo?: string | null;
}): string | null {
  return formatTransferredBy(r) ?? formatTransferredTo(r);
}

export function formatForwardedFrom(
  record: { origCaller?: string | null; src?: string | null; transferredByExtension?: string | null; transferredByName?: string | null; transferredTo?: string | null },
  opts: { name?: string | null; formatNumber?: (n: string) => string | null | undefined } = {},
): string | null {
  const orig = (record.origCaller ?? '').trim();
  if (!orig) return null;
  if (formatTransferNote(record)) return null;
  const srcDigits = String(record.src ?? '').replace(/\D/g, '');
  if (srcDigits && srcDigits === orig.replace(/\D/g, '')) return null;
  const label = (opts.name ?? '').trim() || formatCallEndpoint(orig, { formatNumber: opts.formatNumber, fallback: '' });
  return label ? `Forwarded from ${label}` : null;
}

// --- spoken phrases ---

export function sipStatusPhrase(status: SipStatus): string | null {
  switch (status) {
    case 'registered':
      return 'phone connected';
    case 'connecting':
      return 'phone connecting';
    case 'error':
    case 'failed':
      return 'phone not connected';
    default:
      return null;
  }
}

export function buildTabAccessibilityLabel(o: {
  label: string;
  unread?: number;
  missedCalls?: number;
  voicemails?: number;
  sipStatus?: SipStatus;
}): string {
  const parts = [o.label];
  if ((o.unread ?? 0) > 0) parts.push(`${o.unread} unread`);
  if ((o.missedCalls ?? 0) > 0) parts.push(`${o.missedCalls} missed call${o.missedCalls === 1 ? '' : 's'}`);
  if ((o.voicemails ?? 0) > 0) parts.push(`${o.voicemails} new voicemail${o.voicemails === 1 ? '' : 's'}`);
  const phrase = o.sipStatus ? sipStatusPhrase(o.sipStatus) : null;
  if (phrase) parts.push(phrase);
  return parts.join(', ');
}

const KEY_LETTERS: Record<string, string> = {
  '2': 'A B C', '3': 'D E F', '4': 'G H I', '5': 'J K L', '6': 'M N O', '7': 'P Q R S', '8': 'T U V', '9': 'W X Y Z',
};

export function dialKeyAccessibilityLabel(key: string, opts: { zeroTypesPlus?: boolean } = {}): string {
  if (key === '*') return 'star';
  if (key === '#') return 'pound';
  if (key === '0') return opts.zeroTypesPlus ? '0, plus' : '0';
  if (KEY_LETTERS[key]) return `${key}, ${KEY_LETTERS[key]}`;
  return key;
}

export function dialDisplayAccessibilityLabel(text: string): string {
  if (!text) return 'No number entered';
  const spoken = Array.from(text).map((c) => (c === '*' ? 'star' : c === '#' ? 'pound' : c === '+' ? 'plus' : c));
  return `Number entered: ${spoken.join(' ')}`;
}

export function callPhaseAnnouncement(state: CallState, onHold: boolean): string | null {
  switch (state) {
    case 'initiating':
      return 'Calling';
    case 'ringing':
      return 'Ringing';
    case 'established':
      return onHold ? 'Call on hold' : 'Call connected';
    case 'terminating':
      return 'Ending call';
    default:
      return null;
  }
}
