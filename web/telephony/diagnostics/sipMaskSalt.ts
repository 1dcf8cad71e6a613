// The device's masking salt: loaded from web storage once per registration start and installed.
import AsyncStorage from '@react-native-async-storage/async-storage';

import { createSipMaskSalt, setSipMaskSalt } from './sipMask';

export const SIP_MASK_SALT_KEY = 'orvik.sip.mask-salt';
export const SIP_MASK_SALT_WAIT_MS = 400;
const SALT_LOAD_REUSE_MS = 10000;

let loaded = false;
let current: { at: number; promise: Promise<boolean>; id: number } | null = null;
let loadId = 0;

export const isSipMaskSaltLoaded = () => loaded;

export function loadSipMaskSalt(): Promise<boolean> {
  if (loaded) return Promise.resolve(true);
  if (current && Date.now() - current.at < SALT_LOAD_REUSE_MS) return current.promise;
  const id = ++loadId;
  const promise = (async () => {
    try {
      let salt = await AsyncStorage.getItem(SIP_MASK_SALT_KEY);
      if (!salt || !/^[0-9a-f]{32}$/.test(salt)) {
        salt = createSipMaskSalt();
        await AsyncStorage.setItem(SIP_MASK_SALT_KEY, salt);
      }
      if (id !== loadId) return false;
      setSipMaskSalt(salt);
      loaded = true;
      return true;
    } catch {
      return false;
    }
  })();
  current = { at: Date.now(), promise, id };
  return promise;
}

export function waitForSipMaskSalt(limit = SIP_MASK_SALT_WAIT_MS): Promise<'loaded' | 'failed' | 'timeout'> {
  return new Promise((resolve) => {
    const t = setTimeout(() => resolve('timeout'), limit);
    loadSipMaskSalt().then(
      (ok) => {
        clearTimeout(t);
        resolve(ok ? 'loaded' : 'failed');
      },
      () => {
        clearTimeout(t);
        resolve('failed');
      },
    );
  });
}
