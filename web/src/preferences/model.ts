// The stored preferences document (@orvik_preferences) and its pure operations. The stored form
// is read directly by other modules, so keys and shapes here are an interface.

export const PREFERENCES_STORAGE_KEY = '@orvik_preferences';
export const LEGACY_SCOPE_KEY = '__legacy__';
export const RETIRED_PREFERENCE_KEYS: readonly string[] = ['backgroundConnection'];
export const ACCOUNT_SCOPED_KEYS = [
  'doNotDisturb',
  'favorites',
  'lastDialedNumber',
  'mutedConversationIds',
  'blockedRemoteNumbers',
] as const;

export interface AccountValues {
  doNotDisturb: boolean;
  favorites: string[];
  lastDialedNumber: string | null;
  mutedConversationIds: string[];
  blockedRemoteNumbers: string[];
}

export interface Preferences extends AccountValues {
  hapticDialpad: boolean;
  hapticKeypress: boolean;
  toneDialpad: boolean;
  hapticCallControl: boolean;
  toneCallControl: boolean;
  vibrateOnCall: boolean;
  wifiOnlyCalling: boolean;
  defaultSpeakerMode: boolean;
  hideCallerId: boolean;
  appLockEnabled: boolean;
  appLockTimeoutSec: number;
  preferredInputDeviceId?: string;
  preferredOutputDeviceId?: string;
  accountScopeKey?: string | null;
  accountScopes?: Record<string, Partial<AccountValues>>;
  [key: string]: unknown;
}

const ACCOUNT_DEFAULTS: AccountValues = {
  doNotDisturb: false,
  favorites: [],
  lastDialedNumber: null,
  mutedConversationIds: [],
  blockedRemoteNumbers: [],
};

export const DEFAULT_PREFERENCES: Preferences = Object.freeze({
  hapticDialpad: true,
  hapticKeypress: true,
  toneDialpad: false,
  hapticCallControl: true,
  toneCallControl: true,
  vibrateOnCall: true,
  wifiOnlyCalling: false,
  defaultSpeakerMode: false,
  hideCallerId: false,
  appLockEnabled: false,
  appLockTimeoutSec: 300,
  ...ACCOUNT_DEFAULTS,
}) as Preferences;

function accountDefaults(): AccountValues {
  return { ...ACCOUNT_DEFAULTS, favorites: [], mutedConversationIds: [], blockedRemoteNumbers: [] };
}

export function accountValuesOf(doc: Preferences): AccountValues {
  const out = {} as Record<string, unknown>;
  for (const k of ACCOUNT_SCOPED_KEYS) out[k] = doc[k];
  return out as unknown as AccountValues;
}

export function normalizeBlockedNumber(text: string | null | undefined): string {
  return (text ?? '').replace(/\D/g, '');
}

export function stripRetiredPreferenceKeys(doc: unknown): { cleaned: Record<string, unknown>; stripped: boolean } {
  if (!doc || typeof doc !== 'object' || Array.isArray(doc)) return { cleaned: {}, stripped: false };
  const cleaned = { ...(doc as Record<string, unknown>) };
  let stripped = false;
  for (const k of RETIRED_PREFERENCE_KEYS) {
    if (Object.prototype.hasOwnProperty.call(cleaned, k)) {
      delete cleaned[k];
      stripped = true;
    }
  }
  return { cleaned, stripped };
}

export function applyAccountScope(doc: Preferences, scope: string | null): Preferences {
  if (doc.accountScopeKey === scope) return doc;

  if (doc.accountScopeKey === undefined) {
    if (scope !== null) return { ...doc, accountScopeKey: scope };
    return {
      ...doc,
      ...accountDefaults(),
      accountScopeKey: null,
      accountScopes: { ...(doc.accountScopes ?? {}), [LEGACY_SCOPE_KEY]: accountValuesOf(doc) },
    };
  }

  const scopes: Record<string, Partial<AccountValues>> = { ...(doc.accountScopes ?? {}) };
  if (typeof doc.accountScopeKey === 'string' && doc.accountScopeKey.length > 0) {
    scopes[doc.accountScopeKey] = accountValuesOf(doc);
  }
  let slice: Partial<AccountValues> | undefined = scope !== null ? scopes[scope] : undefined;
  if (scope !== null && !slice && scopes[LEGACY_SCOPE_KEY]) {
    slice = scopes[LEGACY_SCOPE_KEY];
    delete scopes[LEGACY_SCOPE_KEY];
  }
  return { ...doc, ...accountDefaults(), ...(slice ?? {}), accountScopeKey: scope, accountScopes: scopes };
}

export function wipeAccountScopedData(doc: Preferences): Preferences {
  return { ...doc, ...accountDefaults(), accountScopeKey: null, accountScopes: {} };
}

// ---------------------------------------------------------------------------
// Load-time validation: every known key must have its default's shape; a value that does not is
// dropped (its default stands), so one bad slice never breaks rendering at every start.

const isStringList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === 'string');
const isPlainObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

const ACCOUNT_CHECKS: Record<keyof AccountValues, (v: unknown) => boolean> = {
  doNotDisturb: (v) => typeof v === 'boolean',
  favorites: isStringList,
  lastDialedNumber: (v) => v === null || typeof v === 'string',
  mutedConversationIds: isStringList,
  blockedRemoteNumbers: isStringList,
};

const KEY_CHECKS: Record<string, (v: unknown) => boolean> = {
  ...ACCOUNT_CHECKS,
  appLockTimeoutSec: (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0,
  preferredInputDeviceId: (v) => typeof v === 'string',
  preferredOutputDeviceId: (v) => typeof v === 'string',
  accountScopeKey: (v) => v === null || typeof v === 'string',
};
for (const [k, v] of Object.entries(DEFAULT_PREFERENCES)) {
  if (typeof v === 'boolean' && !KEY_CHECKS[k]) KEY_CHECKS[k] = (x) => typeof x === 'boolean';
}

function validSlice(slice: unknown): { slice: Partial<AccountValues>; repaired: boolean } | null {
  if (!isPlainObject(slice)) return null;
  const out: Record<string, unknown> = {};
  let repaired = false;
  for (const [k, v] of Object.entries(slice)) {
    const check = ACCOUNT_CHECKS[k as keyof AccountValues];
    if (check && !check(v)) repaired = true;
    else out[k] = v;
  }
  return { slice: out as Partial<AccountValues>, repaired };
}

/** The stored document with every value of the wrong shape dropped; `repaired` when any was. */
export function validatePreferences(doc: Record<string, unknown>): { valid: Record<string, unknown>; repaired: boolean } {
  const valid: Record<string, unknown> = {};
  let repaired = false;
  for (const [k, v] of Object.entries(doc)) {
    if (k === 'accountScopes') {
      if (!isPlainObject(v)) {
        repaired = true;
        continue;
      }
      const scopes: Record<string, Partial<AccountValues>> = {};
      for (const [scope, slice] of Object.entries(v)) {
        const checked = validSlice(slice);
        if (!checked) repaired = true;
        else {
          scopes[scope] = checked.slice;
          repaired ||= checked.repaired;
        }
      }
      valid[k] = scopes;
      continue;
    }
    const check = KEY_CHECKS[k];
    if (check && !check(v)) repaired = true;
    else valid[k] = v;
  }
  return { valid, repaired };
}
