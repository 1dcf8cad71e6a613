// The push-call buffer in web storage: call pushes the phone builds' native handler buffered before the
// page ran, the tombstones of calls cancelled before their INVITE, and whether SIP owns a call.
// The desktop never writes these keys (no push reaches it), so reads find nothing; sign-out still
// empties the buffer, so no buffered call outlives its account.
import AsyncStorage from '@react-native-async-storage/async-storage';

export const BUFFER_KEY_PREFIX = 'orvik:fcm-call:';
export const CANCEL_TOMBSTONES_KEY = 'orvik:fcm-call-cancelled';
export const SIP_ACTIVITY_KEY = 'orvik:sip-activity';
export const CANCEL_TOMBSTONE_TTL_MS = 60_000;
const MAX_OTHER_TOMBSTONES = 31;

export interface BufferedCall {
  receivedAt?: number;
  [key: string]: unknown;
}

async function readJson<T>(key: string): Promise<T | null> {
  try {
    const raw = await AsyncStorage.getItem(key);
    return raw ? (JSON.parse(raw) as T) : null;
  } catch {
    return null;
  }
}

/** The buffered push of a call, left in place; null when none or unreadable. */
export async function readBufferedCall(callId: string): Promise<BufferedCall | null> {
  if (!callId) return null;
  const record = await readJson<BufferedCall>(BUFFER_KEY_PREFIX + callId);
  return record && typeof record === 'object' ? record : null;
}

/** Reads and removes the buffered push of a call. */
export async function consumeBufferedCall(callId: string): Promise<BufferedCall | null> {
  const record = await readBufferedCall(callId);
  if (record) await AsyncStorage.removeItem(BUFFER_KEY_PREFIX + callId).catch(() => undefined);
  return record;
}

export const hasBufferedCall = async (callId: string): Promise<boolean> => (await readBufferedCall(callId)) !== null;

/** Removes every buffered call push. Answers at once; the removal runs behind and never fails. */
export function clearPushCallBuffer(): void {
  void (async () => {
    try {
      const keys = (await AsyncStorage.getAllKeys()).filter((k) => k.startsWith(BUFFER_KEY_PREFIX));
      if (keys.length) await AsyncStorage.multiRemove(keys);
    } catch {
      // a buffer that cannot be read holds nothing we could remove
    }
  })();
}

type Tombstones = Record<string, { s: number; r: number }>;

/** Records that a call was cancelled (its cancel sent at `sentAt`) before its INVITE arrived. */
export async function markCallCancelled(callId: string, sentAt: number, now: number = Date.now()): Promise<void> {
  if (!callId || typeof sentAt !== 'number' || !Number.isFinite(sentAt) || sentAt <= 0) return;
  const old = (await readJson<Tombstones>(CANCEL_TOMBSTONES_KEY)) ?? {};
  const mine = old[callId];
  const others = Object.entries(old)
    .filter(([id, t]) => id !== callId && t && typeof t.r === 'number' && now - t.r < CANCEL_TOMBSTONE_TTL_MS)
    .sort(([, a], [, b]) => b.r - a.r)
    .slice(0, MAX_OTHER_TOMBSTONES);
  const next: Tombstones = {
    [callId]: { s: Math.max(mine && typeof mine.s === 'number' ? mine.s : 0, sentAt), r: now },
    ...Object.fromEntries(others),
  };
  await AsyncStorage.setItem(CANCEL_TOMBSTONES_KEY, JSON.stringify(next)).catch(() => undefined);
}

/** A wake sent before a cancel of the same call that is younger than a minute is void. */
export async function isWakeCancelled(callId: string, sentAt: number, now: number = Date.now()): Promise<boolean> {
  const t = (await readJson<Tombstones>(CANCEL_TOMBSTONES_KEY))?.[callId];
  if (!t || typeof t.s !== 'number' || typeof t.r !== 'number') return false;
  return now - t.r < CANCEL_TOMBSTONE_TTL_MS && sentAt < t.s;
}

interface SipActivity {
  active: boolean;
  at: number;
}

let activity: SipActivity | null = null;

export function noteSipCallState(active: boolean, now: number = Date.now()): void {
  if (activity && activity.active === active) return;
  activity = { active, at: activity || active ? now : 0 };
  AsyncStorage.setItem(SIP_ACTIVITY_KEY, JSON.stringify(activity)).catch(() => undefined);
}

/** Whether SIP holds a call now or changed its call state at or after `since`. */
export async function sipOwnsOrTouchedCallSince(since: number): Promise<boolean> {
  const a = activity ?? (await readJson<SipActivity>(SIP_ACTIVITY_KEY));
  if (!a || typeof a.at !== 'number') return false;
  return a.active === true || a.at >= since;
}

export function resetSipActivityForTests(): void {
  activity = null;
}
