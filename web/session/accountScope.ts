import AsyncStorage from '@react-native-async-storage/async-storage';

export type AccountScope = string;

export const ACCOUNT_SCOPED_STORAGE_KEYS = ['sms:pinned_conversations', '@orvik/missed-calls-seen-at'] as const;

/** The user's organisation id as text, or null without one. */
export const orgIdOf = (user: { organizationId?: unknown } | null | undefined): string | null =>
  user?.organizationId == null ? null : String(user.organizationId);

export function accountScopeOf(user: { id?: unknown; organizationId?: unknown } | null | undefined): AccountScope | null {
  if (!user || user.id == null || user.id === '') return null;
  const org = orgIdOf(user) ?? '';
  return `${String(user.id)}:${org}`;
}

export const accountScopedKey = (key: string, scope: AccountScope): string => `${key}:${scope}`;

export async function readAccountScoped(key: string, scope: AccountScope): Promise<string | null> {
  try {
    const scopedKey = accountScopedKey(key, scope);
    const scoped = await AsyncStorage.getItem(scopedKey);
    if (scoped !== null) return scoped;
    const unscoped = await AsyncStorage.getItem(key);
    if (unscoped === null) return null;
    // values written before scoping belong to the first account that reads them
    await AsyncStorage.setItem(scopedKey, unscoped);
    await AsyncStorage.removeItem(key);
    return unscoped;
  } catch {
    return null;
  }
}

export async function writeAccountScoped(key: string, scope: AccountScope, value: string): Promise<void> {
  try {
    await AsyncStorage.setItem(accountScopedKey(key, scope), value);
  } catch {
    // ignore
  }
}

export async function clearAccountScoped(scope: AccountScope | null | undefined): Promise<void> {
  if (!scope) return;
  try {
    await AsyncStorage.multiRemove(ACCOUNT_SCOPED_STORAGE_KEYS.map((k) => accountScopedKey(k, scope)));
  } catch {
    // ignore
  }
}
