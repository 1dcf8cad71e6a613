// Push-token registration and the device id the phone builds send with their call signals. The web
// view registers no push device: registering and unregistering finish at once, the foreground refresh
// never finds a registration, and without the phones' secure store there is no device id (null).

export const DEVICE_ID_KEY = 'orvik_device_id_v2';
export const LEGACY_DEVICE_ID_KEY = 'orvik_device_id';

export const registerPushToken = async (): Promise<void> => undefined;
export const unregisterPushToken = async (): Promise<void> => undefined;
export const forgetPushTokenLocally = (): void => undefined;
/** Answers whether a registration was refreshed; there is none to refresh here. */
export const maybeRefreshOnForeground = async (): Promise<boolean> => false;

export interface SecureValueStore {
  getItemAsync(key: string): Promise<string | null>;
  setItemAsync(key: string, value: string): Promise<void>;
}

const randomBase36 = (n: number, random: () => number) => Array.from({ length: n }, () => Math.floor(random() * 36).toString(36)).join('');

/**
 * The persistent device id over a secure store: the current key, else the legacy one (copied to the
 * current key), else a new id of the model name, eight random characters and the time, stored.
 * Concurrent callers share one lookup.
 */
export function deviceIdLookup(
  store: SecureValueStore | null,
  modelName: string | null | undefined,
  random: () => number = Math.random,
  now: () => number = Date.now,
): () => Promise<string | null> {
  let lookup: Promise<string | null> | null = null;
  const find = async (): Promise<string | null> => {
    if (!store) return null;
    const current = await store.getItemAsync(DEVICE_ID_KEY);
    if (current) return current;
    const legacy = await store.getItemAsync(LEGACY_DEVICE_ID_KEY);
    const id = legacy || `${(modelName ?? '').replace(/[^A-Za-z0-9]/g, '') || 'device'}-${randomBase36(8, random)}${now().toString(36)}`;
    await store.setItemAsync(DEVICE_ID_KEY, id);
    return id;
  };
  return () => {
    lookup ??= find().catch((error: unknown) => {
      lookup = null;
      throw error;
    });
    return lookup;
  };
}

/** The secure store this id lives in exists only in the phone builds. */
export const getDeviceId = deviceIdLookup(null, null);
