// Personal-data scrubbing applied to everything before it leaves the page.

export const DROPPED_TAG_KEYS: readonly string[] = ['wsUri', 'realm', 'email', 'user.email', 'username', 'phone', 'callerId', 'callerName'];

const RULES: ReadonlyArray<[RegExp, string]> = [
  [/Bearer\s+[A-Za-z0-9\-._~+/]+=*/gi, 'Bearer [REDACTED_TOKEN]'],
  [/\beyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*/g, '[REDACTED_JWT]'],
  [/[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}/g, '[REDACTED_EMAIL]'],
  [/\+\d{10,15}/g, '[REDACTED_PHONE]'],
  [/\b1\d{10}\b/g, '[REDACTED_PHONE]'],
  [/\b\d{10}\b/g, '[REDACTED_PHONE]'],
  [/\(\d{3}\)[ -]?\d{3}[-. ]?\d{4}/g, '[REDACTED_PHONE]'],
  [/\b\d{3}[-.]\d{3}[-.]\d{4}\b/g, '[REDACTED_PHONE]'],
];

export function scrubPII(text: string): string {
  if (typeof text !== 'string') return text;
  let out = text;
  for (const [re, replacement] of RULES) out = out.replace(re, replacement);
  return out;
}

export function scrubEventTags<T>(tags: T): T {
  if (!tags || typeof tags !== 'object') return tags;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(tags as Record<string, unknown>)) {
    if (DROPPED_TAG_KEYS.includes(k)) continue;
    out[k] = typeof v === 'string' ? scrubPII(v) : v;
  }
  return out as T;
}

export function scrubEventUser(user: unknown): { id: string | number } | undefined {
  if (!user || typeof user !== 'object') return undefined;
  const id = (user as { id?: unknown }).id;
  if (typeof id === 'string' ? id.length > 0 : typeof id === 'number') return { id: id as string | number };
  return undefined;
}

const OMIT = Symbol('omit');

function copy(value: unknown, seen: WeakSet<object>): unknown {
  if (typeof value === 'string') return scrubPII(value);
  if (value === null || typeof value !== 'object') return typeof value === 'function' ? OMIT : value;
  if (seen.has(value)) return '[Circular]';
  const toJSON = (value as { toJSON?: unknown }).toJSON;
  if (typeof toJSON === 'function') {
    try {
      return copy(toJSON.call(value), seen);
    } catch {
      return OMIT;
    }
  }
  seen.add(value);
  try {
    if (Array.isArray(value)) {
      const arr: unknown[] = [];
      for (const item of value) {
        try {
          const c = copy(item, seen);
          arr.push(c === OMIT ? null : c);
        } catch {
          // unreadable element: left out
        }
      }
      return arr;
    }
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(value)) {
      try {
        const c = copy((value as Record<string, unknown>)[key], seen);
        if (c !== OMIT) out[scrubPII(key)] = c;
      } catch {
        // a throwing getter: left out
      }
    }
    return out;
  } finally {
    seen.delete(value);
  }
}

export function scrubObject(value: unknown): unknown {
  try {
    const c = copy(value, new WeakSet());
    return c === OMIT ? undefined : c;
  } catch {
    return undefined;
  }
}

export function isJsQrCdnLoadFailure(text: string): boolean {
  return typeof text === 'string' && text.includes('importScripts') && /jsqr/i.test(text);
}
