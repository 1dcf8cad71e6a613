// Masking of SIP identities, numbers, names and secrets in everything sent to error tracking.

export const NAME_TOKEN = '"[name]"';
export const NAME_MARKER = '[name]';
export const MASK_SECRET = '[redacted]';
export const MASK_TRUNCATED = '[sip-pii-mask: truncated]';
export const MASK_CIRCULAR = '[Circular ~]';
export const MASK_FAILED_MESSAGE = '[sip-pii-mask failed: message and data dropped]';
export const MAX_MASK_INPUT = 65536;
const MAX_DEPTH = 8;
const MAX_OBJECTS = 500;

const NON_IDENTIFYING = /^(?:anonymous|unknown|unavailable|restricted|private|withheld)$/i;
const isNonIdentifying = (v: string) => NON_IDENTIFYING.test(v.trim());

// --- salt and tag ---

let salt = `${Math.random().toString(36).slice(2)}${Math.random().toString(36).slice(2)}${Date.now()}`;
let memoIn: string | null = null;
let memoOut = '';

export function getSipMaskSalt(): string {
  return salt;
}

export function setSipMaskSalt(value: unknown): void {
  if (typeof value !== 'string' || value.length < 8 || value === salt) return;
  salt = value;
  memoIn = null;
}

export function fnv1a(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h >>> 0;
}

export function createSipMaskSalt(): string {
  try {
    const c = (globalThis as { crypto?: Crypto }).crypto;
    if (c && typeof c.getRandomValues === 'function') {
      const bytes = c.getRandomValues(new Uint8Array(16));
      return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    }
  } catch {
    // fall through to the hash form
  }
  const perf = typeof performance !== 'undefined' ? performance.now() : 0;
  let out = '';
  for (let i = 0; i < 4; i++) {
    const parts = [Date.now(), perf];
    for (let k = 0; k < 8; k++) parts.push(Math.random());
    parts.push(i, Math.random());
    out += fnv1a(parts.join('|')).toString(16).padStart(8, '0');
  }
  return out;
}

function numberTag(key: string): string {
  return (fnv1a(`${salt}|${key}`) & 0xffff).toString(16).padStart(4, '0');
}

/** A number text (optionally led by "+" or "%2B") as bullets, its last two digits and a salted tag. */
export function maskNumber(text: string): string {
  const m = /^(\+|%2B)?/i.exec(text);
  const prefix = m && m[1] ? m[1] : '';
  const digits = text.slice(prefix.length).replace(/\D/g, '');
  const key = digits.length === 11 && digits.startsWith('1') ? digits.slice(1) : digits;
  return `${prefix}${'•'.repeat(Math.max(digits.length - 2, 1))}${digits.slice(-2)}#${numberTag(key)}`;
}

const maskDigitRuns = (s: string) => s.replace(/(?:\+|%2B)?\d{7,}/gi, (m) => maskNumber(m));

// --- triggers ---

const SCHEME_TRIGGER = /(?:sips?|tel)(?::|%3A)/i;
const PHONE_TRIGGER = /\d{7}|\d{3}(?:\)[ -]?|[-.])\d{3}[-. ]?\d{4}/;
const SECRET_TRIGGER = /credential|passw|secret|ha1|token|authorization|display_?name|caller_?name/i;
const AUTH_TRIGGER = /authoriz|authenticat/i;

// --- pass A: assignments ---

const SECRET_KEY =
  '(?:(?<![A-Za-z0-9])(?:[Cc]redential|[Pp]assword|[Pp]asswd|[Ss]ecret|[Hh]a1|[Aa]ccess_[Tt]oken|[Aa]ccesstoken|[Tt]oken|[Aa]uthorization)' +
  '|(?<=[a-z0-9])(?:Credential|Password|Passwd|Secret|Ha1|AccessToken|Token|Authorization))';
const ASSIGN = '(\\\\*["\']?[ \\t]*[:=][ \\t]*)';
const QUOTED_SECRET = new RegExp(
  `(${SECRET_KEY}${ASSIGN.slice(1, -1)})(\\\\*)(["'])((?:[^"'\\\\\\r\\n]|\\\\{1,16}[^\\\\\\r\\n]){0,1024}?)\\2\\3`,
  'g',
);
// Values written without quotes (key=value, key: value) are secrets too.
const BARE_SECRET = new RegExp(`(${SECRET_KEY}${ASSIGN.slice(1, -1)})((?:Bearer|Basic)[ \\t]+)?([^\\s"'\\\\,;&}\\]<>]{1,256})`, 'g');
const NAME_KEY = '(?<![A-Za-z0-9])(?:display_name|displayname|caller_name|callername)';
const QUOTED_NAME = new RegExp(
  `(${NAME_KEY}${ASSIGN.slice(1, -1)})(\\\\*)(["'])((?:[^"'\\\\\\r\\n]|\\\\{1,16}[^\\\\\\r\\n\\\\rn]){1,256}?)\\2\\3`,
  'gi',
);

function passA(text: string): string {
  let out = text.replace(QUOTED_SECRET, (all, head: string, bs: string, q: string, value: string) =>
    value === '' ? all : `${head}${bs}${q}${MASK_SECRET}${bs}${q}`,
  );
  out = out.replace(BARE_SECRET, (all, head: string, scheme: string | undefined, value: string) => {
    if (/^digest$/i.test(value) || value === MASK_SECRET || value.startsWith('[')) return all;
    return `${head}${scheme ?? ''}${MASK_SECRET}`;
  });
  out = out.replace(QUOTED_NAME, (all, head: string, bs: string, q: string, value: string) =>
    isNonIdentifying(value) ? all : `${head}${bs}${q}${NAME_MARKER}${bs}${q}`,
  );
  return out;
}

// --- pass B: quoted display names before a SIP address ---

const NAME_BEFORE_URI = /(\\*)"(?=(?:[ \t]|(?:\r\n|\r|\n|\\r\\n)[ \t])*<(?:sips?|tel):)/gi;

function passB(text: string): string {
  let out = '';
  let last = 0;
  let floor = 0;
  NAME_BEFORE_URI.lastIndex = 0;
  let m: RegExpExecArray | null;
  while ((m = NAME_BEFORE_URI.exec(text))) {
    const c = m[1].length;
    const bsStart = m.index;
    if (bsStart < floor) continue;
    const limit = Math.max(floor, bsStart - 1 - 256 - c);
    let open = -1;
    for (let i = bsStart - 1; i >= limit; i--) {
      const ch = text[i];
      if (ch === '\n' || ch === '\r') break;
      if ((ch === 'n' || ch === 'r') && text[i - 1] === '\\') break;
      if (ch === '"') {
        let k = 0;
        while (i - 1 - k >= 0 && text[i - 1 - k] === '\\') k++;
        if (k === c) {
          open = i;
          break;
        }
      }
    }
    if (open < 0) continue;
    const nameText = text.slice(open + 1, bsStart);
    if (!nameText || isNonIdentifying(nameText)) continue;
    out += text.slice(last, open + 1) + NAME_MARKER;
    last = bsStart;
    floor = m.index + m[0].length;
  }
  return out + text.slice(last);
}

// --- pass C: URIs ---

const SIP_USER = /(sips?(?::|%3A))([^@\s<>"',/\\]{1,128})(?=@|%40)/gi;
const TEL_NUMBER = /(tel(?::|%3A))((?:\+|%2B)?[\d\-.()]{0,32}\d)/gi;

function passC(text: string): string {
  return text
    .replace(SIP_USER, (_all, scheme: string, user: string) => scheme + maskDigitRuns(user))
    .replace(TEL_NUMBER, (all, scheme: string, num: string) =>
      num.replace(/^(\+|%2B)/i, '').replace(/\D/g, '').length >= 7 ? scheme + maskNumber(num) : all,
    );
}

// --- pass D: lines ---

const LINE_BREAK = /(\r\n|\r|\n|\\r\\n|\\n|\\r)/;
const CONTINUATION = /^[ \t]+\S/;
const AUTH_HEADER =
  /^(?:WWW-Authenticate|Proxy-Authenticate|Authorization|Proxy-Authorization|Authentication-Info|Proxy-Authentication-Info)[ \t]*:/i;
const IDENTITY_HEADER =
  /^(?:From|To|Contact|P-Asserted-Identity|P-Preferred-Identity|P-Called-Party-ID|Remote-Party-ID|Referred-By|Refer-To|Reply-To|Diversion|History-Info|f|t|m|r|b)[ \t]*:/i;
const SDP_LINE = /^(?:[vocmtabrzk]=|candidate:)/;
const KEEP_DIGITS_HEADER = /^(?:Call-ID|i|X-CID|Via|v|CSeq|Record-Route|Route|Replaces|Max-Forwards|Content-Length|l)[ \t]*:/i;
const AUTH_SECRET_PARAM =
  /(^|[,;\s])(response|rspauth|nextnonce|cnonce|nonce|opaque)([ \t]*=[ \t]*)(?:(\\*)(["'])((?:[^"'\\\r\n]|\\{1,16}[^\\\r\n]){0,1024}?)\4\5|([^\s,;"'\\]{1,256}))/gi;
const AUTH_USER_PARAM =
  /(^|[,;\s])(username)([ \t]*=[ \t]*)(?:(\\*)(["'])((?:[^"'\\\r\n]|\\{1,16}[^\\\r\n]){0,256}?)\4\5|([^\s,;"'\\]{1,256}))/gi;
const UNQUOTED_NAME = /(^[ \t]*|,[ \t]*)([^<>"\\,\s](?:[^<>"\\,]{0,255}[^<>"\\,\s])?)(?=[ \t]*<(?:sips?|tel):)/gi;
const PROTECTED_PARAM = /(?:^|(?<=[;?&]))(?:to-tag|from-tag|tag|branch|replaces)=[^;?&\s>,]*/gi;
const PLUS_NUMBER = /(?<=^|[^\w+%]|%[0-9A-Fa-f]{2})(?:\+|%2B)\d{7,15}(?!\w|\.\d)/gi;
const NA_FORMATTED =
  /(?<=^|[^\w.+-]|%[0-9A-Fa-f]{2})(?:\+?1[ .-]?)?(?:\(\d{3}\)[ -]?\d{3}[-. ]?\d{4}|\d{3}[-.]\d{3}[-.]\d{4})(?![\w-]|\.\d)/g;
const NA_BARE = /(?<=^|[^\w.+]|%[0-9A-Fa-f]{2}|[^\d]\.)1?[2-9]\d{2}[2-9]\d{6}(?!\w|\.\d|-[\w.-]{0,64}@)/g;

function maskAuthLine(line: string): string {
  return line
    .replace(AUTH_SECRET_PARAM, (all, lead: string, key: string, eq: string, bs?: string, q?: string, qv?: string) => {
      if (q !== undefined) return qv === '' ? all : `${lead}${key}${eq}${bs}${q}${MASK_SECRET}${bs}${q}`;
      return `${lead}${key}${eq}${MASK_SECRET}`;
    })
    .replace(AUTH_USER_PARAM, (all, lead: string, key: string, eq: string, bs?: string, q?: string, qv?: string, tv?: string) => {
      if (q !== undefined) return `${lead}${key}${eq}${bs}${q}${maskDigitRuns(qv ?? '')}${bs}${q}`;
      return `${lead}${key}${eq}${maskDigitRuns(tv ?? '')}`;
    });
}

function maskUnquotedNames(segment: string): string {
  return segment.replace(UNQUOTED_NAME, (all, lead: string, name: string) => (isNonIdentifying(name) ? all : `${lead}${NAME_MARKER}`));
}

function maskNumbersInSegment(seg: string): string {
  let s = seg;
  if (s.includes('|')) {
    s = s
      .split('|')
      .map((f) => (/^\+?\d{7,15}$/.test(f) && !/^1(?:\d{9}|\d{12})$/.test(f) ? maskNumber(f) : f))
      .join('|');
  }
  if (s.includes('+') || s.includes('%')) s = s.replace(PLUS_NUMBER, (m) => maskNumber(m));
  if (PHONE_TRIGGER.test(s)) {
    s = s.replace(NA_FORMATTED, (m) => maskNumber(m));
    s = s.replace(NA_BARE, (m) => maskNumber(m));
  }
  return s;
}

function maskNumberLine(line: string): string {
  let out = '';
  let last = 0;
  PROTECTED_PARAM.lastIndex = 0;
  let m: RegExpExecArray | null;
  while ((m = PROTECTED_PARAM.exec(line))) {
    if (m[0].length === 0) {
      PROTECTED_PARAM.lastIndex++;
      continue;
    }
    out += maskNumbersInSegment(line.slice(last, m.index)) + m[0];
    last = m.index + m[0].length;
  }
  return out + maskNumbersInSegment(line.slice(last));
}

function passD(text: string, identities: boolean, numbers: boolean, auth: boolean): string {
  const parts = text.split(LINE_BREAK);
  let inIdentity = false;
  let inAuth = false;
  for (let i = 0; i < parts.length; i += 2) {
    let line = parts[i];
    if (line === '') {
      inIdentity = false;
      inAuth = false;
      continue;
    }
    const continuation = CONTINUATION.test(line);
    if (auth) {
      if (!continuation) inAuth = AUTH_HEADER.test(line);
      if (inAuth) line = maskAuthLine(line);
    }
    if (identities) {
      if (!continuation) inIdentity = IDENTITY_HEADER.test(line);
      if (inIdentity && line.includes('<')) {
        if (continuation) line = maskUnquotedNames(line);
        else {
          const colon = line.indexOf(':');
          line = line.slice(0, colon + 1) + maskUnquotedNames(line.slice(colon + 1));
        }
      }
    }
    if (numbers && PHONE_TRIGGER.test(line) && !SDP_LINE.test(line) && !KEEP_DIGITS_HEADER.test(line)) {
      line = maskNumberLine(line);
    }
    parts[i] = line;
  }
  return parts.join('');
}

// --- text masking ---

export function maskSipIdentities<T>(value: T): T {
  if (typeof value !== 'string') return value;
  const text: string = value;
  if (text.length < 7) return value;
  if (memoIn === text) return memoOut as unknown as T;
  const scheme = SCHEME_TRIGGER.test(text);
  const phone = PHONE_TRIGGER.test(text);
  const secret = SECRET_TRIGGER.test(text);
  const auth = AUTH_TRIGGER.test(text);
  let out: string;
  if (!scheme && !phone && !secret && !auth) out = text;
  else if (text.length > MAX_MASK_INPUT) out = `[sip-pii-mask: ${text.length}-char string not scanned]`;
  else {
    out = text;
    if (secret) out = passA(out);
    const runB = scheme && /<(?:sips?|tel):/i.test(out);
    if (runB) out = passB(out);
    if (scheme) out = passC(out);
    const numbers = PHONE_TRIGGER.test(out);
    if (runB || numbers || auth) out = passD(out, runB, numbers, auth);
  }
  memoIn = text;
  memoOut = out;
  return out as unknown as T;
}

const NUMBER_ONLY = /^(?:\+|%2B)?[\d\s\-().]+$/i;

export function maskSipUserPart<T>(value: T): T {
  if (typeof value !== 'string') return value;
  const text: string = value;
  if (/(?:sips?|tel)(?::|%3A)/i.test(text) || text.includes('@')) return maskSipIdentities(value);
  const trimmed = text.trim();
  if (NUMBER_ONLY.test(trimmed) && trimmed.replace(/^(\+|%2B)/i, '').replace(/\D/g, '').length >= 7) {
    return maskNumber(trimmed) as unknown as T;
  }
  return maskDigitRuns(text) as unknown as T;
}

const LABEL_WITH_NUMBER = /^(.*) (\((?=[^)]*\d)[A-Za-z0-9_.+\- ()]*\))$/;

export function maskRemotePartyLabel<T>(value: T): T {
  if (typeof value !== 'string' || value === '') return value;
  const text: string = value;
  if (isNonIdentifying(text)) return value;
  const m = LABEL_WITH_NUMBER.exec(text);
  if (m) {
    const name = isNonIdentifying(m[1]) ? m[1] : NAME_TOKEN;
    const inner = m[2].slice(1, -1);
    return `${name} (${maskSipUserPart(inner)})` as unknown as T;
  }
  const halves = text.split(/\s+/);
  if (halves.length === 2 && halves.every(isNonIdentifying)) return value;
  if (NUMBER_ONLY.test(text) && /\d/.test(text)) return maskSipUserPart(value);
  return NAME_TOKEN as unknown as T;
}

export function stripQueryAndFragment<T>(value: T): T {
  if (typeof value !== 'string') return value;
  const i = value.search(/[?#]/);
  return (i < 0 ? value : value.slice(0, i)) as unknown as T;
}

// --- structured values ---

const SECRET_FIELD_CAMEL = /(?:Credential|Password|Passwd|Secret|Ha1|AccessToken|Authorization|Token)$/;
const SECRET_FIELD_PLAIN = /(?:^|[_.-])(?:credential|password|passwd|secret|ha1|access_token|accesstoken|authorization|token)$/i;

function isSecretKey(key: string): boolean {
  return SECRET_FIELD_PLAIN.test(key) || SECRET_FIELD_CAMEL.test(key);
}

interface MaskState {
  done: Map<object, unknown>;
  active: Set<object>;
  budget: number;
}

function maskValue(value: unknown, depth: number, st: MaskState): unknown {
  if (typeof value === 'string') return maskSipIdentities(value);
  if (value === null || typeof value !== 'object') return value;
  if (st.done.has(value)) return st.done.get(value);
  if (st.active.has(value)) return MASK_CIRCULAR;
  if (depth >= MAX_DEPTH || st.budget <= 0) return MASK_TRUNCATED;
  st.budget--;
  if (value instanceof Date) return value;
  st.active.add(value);
  try {
    let result: unknown = value;
    if (Array.isArray(value)) {
      let copy: unknown[] | null = null;
      value.forEach((item, i) => {
        const masked = maskValue(item, depth + 1, st);
        if (masked !== item) {
          if (!copy) copy = value.slice();
          copy[i] = masked;
        }
      });
      result = copy ?? value;
    } else if (value instanceof Error) {
      const message = maskSipIdentities(value.message);
      const stack = typeof value.stack === 'string' ? maskSipIdentities(value.stack) : value.stack;
      const fields = maskRecord(value as unknown as Record<string, unknown>, depth, st);
      if (message !== value.message || stack !== value.stack || (fields as unknown) !== value) {
        result = { ...(fields as Record<string, unknown>), name: value.name, message, stack };
      }
    } else {
      result = maskRecord(value as Record<string, unknown>, depth, st);
    }
    st.done.set(value, result);
    return result;
  } finally {
    st.active.delete(value);
  }
}

function maskRecord(rec: Record<string, unknown>, depth: number, st: MaskState): Record<string, unknown> {
  let changed = false;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(rec)) {
    const v = rec[key];
    const mk = maskSipIdentities(key);
    let mv: unknown;
    if ((isSecretKey(key) && typeof v === 'string' && v !== '') || (/^(?:token|ha1)$/i.test(key) && typeof v === 'number')) {
      mv = MASK_SECRET;
    } else {
      mv = maskValue(v, depth + 1, st);
    }
    if (mk !== key || mv !== v) changed = true;
    out[mk] = mv;
  }
  return changed ? out : rec;
}

export function maskStructured<T>(value: T): T {
  return maskValue(value, 0, { done: new Map(), active: new Set(), budget: MAX_OBJECTS }) as T;
}

// --- events ---

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);

const HTTP_CATEGORIES = new Set(['http', 'fetch', 'xhr', 'navigation']);

export function maskBreadcrumbForSentry<B extends Rec>(crumb: B): B {
  try {
    const message = typeof crumb.message === 'string' ? maskSipIdentities(crumb.message) : crumb.message;
    let data = crumb.data;
    if (isRecord(data) && (HTTP_CATEGORIES.has(String(crumb.category)) || crumb.type === 'http')) {
      const copy: Rec = { ...data };
      for (const f of ['url', 'from', 'to']) if (f in copy) copy[f] = stripQueryAndFragment(copy[f]);
      data = copy;
    }
    data = maskStructured(data);
    if (message === crumb.message && data === crumb.data) return crumb;
    return { ...crumb, message, data };
  } catch {
    try {
      const rest: Rec = { ...crumb };
      delete rest.data;
      return { ...rest, message: MASK_FAILED_MESSAGE } as unknown as B;
    } catch {
      return { timestamp: Date.now() / 1000, message: MASK_FAILED_MESSAGE } as unknown as B;
    }
  }
}

export function maskEventBreadcrumbs<E extends Rec>(event: E): E {
  try {
    if (Array.isArray(event.breadcrumbs)) {
      (event as Rec).breadcrumbs = event.breadcrumbs.map((b) => (isRecord(b) ? maskBreadcrumbForSentry(b) : b));
    }
  } catch {
    delete (event as Rec).breadcrumbs;
  }
  return event;
}

export function maskEventFields<E extends Rec>(event: E): E {
  const ev = event as Rec;
  if (typeof ev.message === 'string') {
    try {
      ev.message = maskSipIdentities(ev.message);
    } catch {
      ev.message = MASK_FAILED_MESSAGE;
    }
  }
  if ('extra' in ev) {
    try {
      ev.extra = maskStructured(ev.extra);
    } catch {
      delete ev.extra;
    }
  }
  try {
    const values = (ev.exception as Rec | undefined)?.values;
    if (Array.isArray(values)) {
      for (const v of values) {
        if (isRecord(v) && typeof v.value === 'string') {
          try {
            v.value = maskSipIdentities(v.value);
          } catch {
            v.value = MASK_FAILED_MESSAGE;
          }
        }
      }
    }
  } catch {
    delete ev.exception;
  }
  return event;
}

const cutUrl = (v: unknown) => stripQueryAndFragment(v);

function maskSpanLike(span: Rec): Rec {
  const out: Rec = { ...span };
  if (typeof out.description === 'string') out.description = maskSipIdentities(cutUrl(out.description));
  if (isRecord(out.data)) {
    const d: Rec = { ...out.data };
    delete d['http.query'];
    delete d['http.fragment'];
    for (const f of ['url', 'http.url']) if (f in d) d[f] = cutUrl(d[f]);
    out.data = maskStructured(d);
  }
  return out;
}

export function maskTransactionEvent<E extends Rec>(event: E): E {
  const ev = event as Rec;
  if (typeof ev.transaction === 'string') {
    try {
      ev.transaction = maskSipIdentities(ev.transaction);
    } catch {
      ev.transaction = MASK_FAILED_MESSAGE;
    }
  }
  if (Array.isArray(ev.spans)) {
    const spans: unknown[] = [];
    for (const s of ev.spans) {
      try {
        spans.push(isRecord(s) ? maskSpanLike(s) : s);
      } catch {
        // a span that cannot be masked is dropped
      }
    }
    ev.spans = spans;
  }
  const contexts = ev.contexts as Rec | undefined;
  if (isRecord(contexts) && isRecord(contexts.trace)) {
    try {
      contexts.trace = maskSpanLike(contexts.trace);
    } catch {
      delete (contexts.trace as Rec).data;
    }
  }
  if ('request' in ev) {
    try {
      const r = scrubRequestForSentry(ev.request);
      if (r) ev.request = r;
      else delete ev.request;
    } catch {
      delete ev.request;
    }
  }
  return maskEventBreadcrumbs(event);
}

const CREDENTIAL_HEADER =
  /^(?:authorization|proxy-authorization|cookie|set-cookie|x-api-key)$|auth|cookie|token|secret|api-key|apikey|session/i;
const URL_HEADER = /^(?:referer|referrer|origin|location|content-location)$/i;

export function scrubRequestForSentry(request: unknown): Rec | undefined {
  try {
    if (!isRecord(request)) return undefined;
    const out: Rec = {};
    if ('url' in request) out.url = maskSipIdentities(cutUrl(request.url));
    if ('method' in request) out.method = request.method;
    if (isRecord(request.headers)) {
      const headers: Rec = {};
      for (const [name, v] of Object.entries(request.headers)) {
        if (typeof v !== 'string' || CREDENTIAL_HEADER.test(name)) continue;
        headers[name] = maskSipIdentities(URL_HEADER.test(name) ? cutUrl(v) : v);
      }
      out.headers = headers;
    }
    return out;
  } catch {
    return undefined;
  }
}
