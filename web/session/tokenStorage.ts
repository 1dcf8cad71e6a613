import { registerTelemetryHooks } from '../src/telemetry/hooks';
import { isDesktopShell, shellInvoke } from './frame';
import { clearSessionEnded, setTerminalRefresh } from './sessionFlags';
import { resetDeclineCapability } from './declineCapability';
import { clearSipBootIdentity } from './bootIdentity';

export const ACCESS_TOKEN_KEY = 'orvik_jwt_token';
export const REFRESH_TOKEN_KEY = 'orvik_refresh_token';
export const LEGACY_STORE_FILE = 'orvik-auth.json';

// Secure-store option sets of the mobile build; the shell ignores them.
export const KEYCHAIN = { keychainAccessible: 'AFTER_FIRST_UNLOCK' } as const;
export const TOKEN_KEYCHAIN = { keychainAccessible: 'AFTER_FIRST_UNLOCK_THIS_DEVICE_ONLY' } as const;

// ---------------------------------------------------------------------------
// Keychain-backed store (desktop shell only)

const fallback = new Map<string, string>();
let legacyHandle: Promise<number | null> | null = null;
let migration: Promise<void> | null = null;

export const isDesktopStoreAvailable = (): boolean => isDesktopShell();

function openLegacyStore(): Promise<number | null> {
  if (!legacyHandle) {
    legacyHandle = (async () => {
      try {
        const rid = await shellInvoke('plugin:store|load', {
          path: LEGACY_STORE_FILE,
          options: { defaults: {}, autoSave: true },
        });
        return typeof rid === 'number' ? rid : null;
      } catch {
        return null;
      }
    })();
  }
  return legacyHandle;
}

async function migrateLegacyStore(): Promise<void> {
  const rid = await openLegacyStore();
  if (rid === null) return;
  let changed = false;
  for (const key of [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY]) {
    let entry: unknown;
    try {
      entry = await shellInvoke('plugin:store|get', { rid, key });
    } catch {
      continue;
    }
    const [value, exists] = Array.isArray(entry) ? entry : [undefined, false];
    if (!exists) continue;
    if (typeof value === 'string' && value.length > 0) {
      try {
        await shellInvoke('secret_set', { key, value });
      } catch {
        fallback.set(key, value);
      }
    }
    try {
      await shellInvoke('plugin:store|delete', { rid, key });
    } catch {
      // a stale copy in the file is harmless: the keychain value wins
    }
    changed = true;
  }
  if (changed) {
    try {
      await shellInvoke('plugin:store|save', { rid });
    } catch {
      // ignore
    }
  }
}

function awaitMigration(): Promise<void> {
  if (!migration) migration = migrateLegacyStore().catch(() => undefined);
  return migration;
}

export async function getItem(key: string): Promise<string | null> {
  if (!isDesktopStoreAvailable()) return null;
  await awaitMigration();
  const held = fallback.get(key);
  if (held !== undefined) return held;
  try {
    const value = await shellInvoke('secret_get', { key });
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

export async function setItem(key: string, value: string): Promise<void> {
  if (!isDesktopStoreAvailable()) return;
  await awaitMigration();
  try {
    await shellInvoke('secret_set', { key, value });
    fallback.delete(key);
  } catch {
    // the keychain refused: keep the value for the rest of this run
    fallback.set(key, value);
  }
}

export async function removeItem(key: string): Promise<void> {
  if (!isDesktopStoreAvailable()) return;
  fallback.delete(key);
  try {
    await shellInvoke('secret_delete', { key });
  } catch {
    // ignore
  }
  const rid = await openLegacyStore();
  if (rid === null) return;
  try {
    await shellInvoke('plugin:store|delete', { rid, key });
    await shellInvoke('plugin:store|save', { rid });
  } catch {
    // ignore
  }
}

// ---------------------------------------------------------------------------
// Token accessors

interface Slot {
  value: string | null;
  loaded: boolean;
  load: Promise<string | null> | null;
}

const access: Slot = { value: null, loaded: false, load: null };
const refresh: Slot = { value: null, loaded: false, load: null };
let writeCount = 0;
let generation = 0;

export const getTokenWriteCount = (): number => writeCount;
export const getTokenGeneration = (): number => generation;

function read(slot: Slot, key: string): Promise<string | null> {
  if (!isDesktopShell() || slot.loaded) return Promise.resolve(slot.value);
  if (!slot.load) {
    const load = getItem(key).then((value) => {
      // a write or clear that happened meanwhile wins over this read
      if (slot.load === load) {
        slot.value = value;
        slot.loaded = true;
        slot.load = null;
      }
      return slot.loaded ? slot.value : value;
    });
    slot.load = load;
  }
  return slot.load;
}

async function write(slot: Slot, key: string, value: string): Promise<void> {
  slot.value = value;
  slot.loaded = true;
  slot.load = null;
  if (isDesktopShell()) await setItem(key, value);
}

export const getToken = (): Promise<string | null> => read(access, ACCESS_TOKEN_KEY);
export const getRefreshToken = (): Promise<string | null> => read(refresh, REFRESH_TOKEN_KEY);

export async function setToken(token: string): Promise<void> {
  writeCount += 1;
  generation += 1;
  setTerminalRefresh(false);
  clearSessionEnded();
  await write(access, ACCESS_TOKEN_KEY, token);
}

export async function setRefreshToken(token: string): Promise<void> {
  await write(refresh, REFRESH_TOKEN_KEY, token);
}

export async function clearTokens(): Promise<void> {
  generation += 1;
  resetDeclineCapability();
  void clearSipBootIdentity();
  for (const slot of [access, refresh]) {
    slot.value = null;
    slot.loaded = true;
    slot.load = null;
  }
  if (isDesktopShell()) await Promise.all([removeItem(ACCESS_TOKEN_KEY), removeItem(REFRESH_TOKEN_KEY)]);
}

export async function hasStoredSessionCredential(): Promise<boolean> {
  if (!isDesktopShell()) return true;
  try {
    const [token, refreshToken] = await Promise.all([getToken(), getRefreshToken()]);
    return !!token || refreshToken !== null;
  } catch {
    return true;
  }
}

// ---------------------------------------------------------------------------
// Locked-keychain recognisers

const LOCKED_PATTERN = /user interaction is not allowed|errSecInteractionNotAllowed|OSStatus\D*-25308\b/i;

function gatherTexts(error: unknown): string[] {
  const texts: string[] = [];
  let link: unknown = error;
  for (let i = 0; i < 5 && link != null; i += 1) {
    if (typeof link === 'string') {
      texts.push(link);
      break;
    }
    if (typeof link !== 'object') break;
    const { message, code, cause } = link as { message?: unknown; code?: unknown; cause?: unknown };
    if (typeof message === 'string') texts.push(message);
    if (typeof code === 'string') texts.push(code);
    if (cause === link) break;
    link = cause;
  }
  return texts;
}

export function isKeychainLockedError(error: unknown): boolean {
  return gatherTexts(error).some((t) => LOCKED_PATTERN.test(t));
}

const SECURE_STORE_OPERATIONS = ['getValueWithKeyAsync', 'setValueWithKeyAsync', 'deleteValueWithKeyAsync'];

export function isSecureStoreLockedEvent(texts: string[]): boolean {
  return texts.some((t) => SECURE_STORE_OPERATIONS.some((op) => t.includes(op))) && texts.some((t) => LOCKED_PATTERN.test(t));
}

// Lent to the telemetry filter, which limits locked-keychain reports to one a minute.
registerTelemetryHooks({ isSecureStoreLockedEvent });

export function __resetTokenStorageForTests(): void {
  fallback.clear();
  legacyHandle = null;
  migration = null;
  for (const slot of [access, refresh]) {
    slot.value = null;
    slot.loaded = false;
    slot.load = null;
  }
  writeCount = 0;
  generation = 0;
}
