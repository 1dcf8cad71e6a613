// The record of the last call push that woke the page, the ring-time windows derived from it and the
// timing constants of the push path. Only phone builds record wakes: on the desktop nothing calls
// recordPushWake, so every read answers null and the windows fall back to their unknown-ring values.

export const PUSH_WAKE_WINDOW_MS = 35_000;
export const PUSH_WAKE_NO_INVITE_MS = 35_000;
export const PRE_INVITE_ACCEPT_TTL_MS = 35_000;
export const PRE_INVITE_DECLINE_TTL_MS = 35_000;
export const TEARDOWN_IN_FLIGHT_TTL_MS = 3_000;
export const PUSH_WAKE_RING_GRACE_MS = 5_000;
export const PUSH_WAKE_NO_INVITE_CEILING_MS = 55_000;
export const VORN_PW_MAX_SECS = 27;
export const VORN_PW_AI_GRACE_SECS = 1;
export const VORN_PW_AI_MAX_SECS = 10;
export const VORN_MAX_RING_TIMEOUT_SECS = 120;
export const VORN_DEFAULT_RING_TIMEOUT_SECS = 20;
export const PRE_INVITE_ANSWER_FALLBACK_RING_SECS = 147;
export const PRE_INVITE_ANSWER_SLACK_MS = 5_000;
export const IOS_VOIP_RING_SECONDS_CAP = 50;
export const IOS_UNKNOWN_RING_BUDGET_SECS = 47;
export const DRELL_TWIN_PARK_MS = 60_000;
export const IOS_PUSH_WAKE_NO_INVITE_MS = 65_000;
export const RING_WATCHDOG_FLOOR_MS = 45_000;
export const RING_WATCHDOG_CEILING_MS = 152_000;
export const RING_WATCHDOG_UNKNOWN_MS = 125_000;
export const IOS_CALLKIT_RING_CAP_MS = 60_000;
export const IOS_CALLKIT_CAP_END_MS = 58_000;
export const IOS_RING_DEADLINE_CEILING_MS = 55_000;
export const IOS_RING_DEADLINE_FLOOR_S = 20;
export const IOS_WAKE_STAMP_MAX_AGE_MS = 10_000;
export const PUSH_WAKE_FAIL_FLOOR_MS = 27_000;
export const PUSH_WAKE_RECORD_TTL_MS = 60_000;
export const IOS_FOREGROUND_RING_GRACE_MS = 1_500;
export const IOS_FOREGROUND_RING_RECHECK_MS = 1_000;
export const NATIVE_DECLINE_HOLD_MS = 2_000;
export const PUSH_WAKE_LOG_TAG = '[orvik-pushwake]';
const PUSH_WAKE_CALLERS_MAX = 8;

export interface PushWakeRecord {
  callId: string | null;
  caller: string | null;
  at: number;
  ringSeconds?: number;
  source: string;
}

export type PushWake = Omit<PushWakeRecord, 'caller'>;

// --- ring seconds and windows ---

/** Whole seconds 1–300 from a number or a decimal text; anything else is unknown. */
export function normalizeRingSeconds(value: unknown): number | undefined {
  let n: number;
  if (typeof value === 'string') {
    const t = value.trim();
    if (!/^\d+(\.\d+)?$/.test(t)) return undefined;
    n = Number(t);
  } else if (typeof value === 'number' && Number.isFinite(value)) n = value;
  else return undefined;
  n = Math.floor(n);
  return n >= 1 && n <= 300 ? n : undefined;
}

export function preInviteAnswerWindowMs(ringSeconds?: unknown): number {
  const r = normalizeRingSeconds(ringSeconds) ?? PRE_INVITE_ANSWER_FALLBACK_RING_SECS;
  return Math.max(PRE_INVITE_ACCEPT_TTL_MS, 1000 * (r + VORN_PW_AI_GRACE_SECS + VORN_PW_AI_MAX_SECS) + PRE_INVITE_ANSWER_SLACK_MS);
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function pushWakeNoInviteMs(ringSeconds?: unknown): number {
  const r = normalizeRingSeconds(ringSeconds);
  if (r === undefined) return PUSH_WAKE_NO_INVITE_MS;
  return clamp(1000 * r + PUSH_WAKE_RING_GRACE_MS, PUSH_WAKE_NO_INVITE_MS, PUSH_WAKE_NO_INVITE_CEILING_MS);
}

export function ringWatchdogMs(ringSeconds?: unknown): number {
  const r = normalizeRingSeconds(ringSeconds);
  if (r === undefined) return RING_WATCHDOG_UNKNOWN_MS;
  return clamp(1000 * r + PUSH_WAKE_RING_GRACE_MS, RING_WATCHDOG_FLOOR_MS, RING_WATCHDOG_CEILING_MS);
}

export function iosRingDeadlineMs(ringSeconds?: unknown): number {
  const r = normalizeRingSeconds(ringSeconds);
  if (r === undefined) return IOS_RING_DEADLINE_CEILING_MS;
  return Math.min(IOS_RING_DEADLINE_CEILING_MS, 1000 * Math.max(IOS_RING_DEADLINE_FLOOR_S, r) + PUSH_WAKE_RING_GRACE_MS);
}

const present = (v: unknown) => v !== undefined && v !== null;

/** The ring time an iOS call push allows for answering. */
export function iosAnswerRingSeconds(data: { ringBudgetSeconds?: unknown; ringSeconds?: unknown } | null | undefined): number | undefined {
  const budget = normalizeRingSeconds(data?.ringBudgetSeconds);
  if (budget !== undefined) return budget;
  if (!present(data?.ringBudgetSeconds) && !present(data?.ringSeconds)) return IOS_UNKNOWN_RING_BUDGET_SECS;
  const ring = normalizeRingSeconds(data?.ringSeconds);
  return ring !== undefined && ring < IOS_VOIP_RING_SECONDS_CAP ? ring : undefined;
}

/** When an iOS ring started: the push's stamp when usable and at most 10 s old, else now. */
export function iosRingStartedAt(now: number, stamp: unknown): number {
  let t: number;
  if (typeof stamp === 'number') t = stamp;
  else if (typeof stamp === 'string' && /^\d{10,16}$/.test(stamp)) t = Number(stamp);
  else return now;
  if (!Number.isFinite(t) || t > now || now - t > IOS_WAKE_STAMP_MAX_AGE_MS) return now;
  return t;
}

// --- the push-wake record ---

interface CurrentWake extends PushWakeRecord {
  registerSentAt: number | null;
  registeredReported: boolean;
}

let current: CurrentWake | null = null;
const callers = new Map<string, { caller: string; at: number; ringSeconds?: number }>();
const listeners = new Set<(record: PushWakeRecord) => void>();

const log = (event: string, data: Record<string, unknown>) => {
  try {
    console.log(`${PUSH_WAKE_LOG_TAG} ${event} ${JSON.stringify(data)}`);
  } catch {
    // logging never breaks the push path
  }
};

const stale = (at: number, ringSeconds: number | undefined, now: number) =>
  now - at > Math.max(PUSH_WAKE_RECORD_TTL_MS, preInviteAnswerWindowMs(ringSeconds));

function currentWake(now: number): CurrentWake | null {
  if (current && stale(current.at, current.ringSeconds, now)) current = null;
  return current;
}

export function recordPushWake(record: PushWakeRecord): void {
  current = { ...record, registerSentAt: null, registeredReported: false };
  if (record.callId && record.caller) {
    callers.delete(record.callId);
    callers.set(record.callId, { caller: record.caller, at: record.at, ringSeconds: record.ringSeconds });
    while (callers.size > PUSH_WAKE_CALLERS_MAX) callers.delete(callers.keys().next().value as string);
  }
  log('push', { callId: record.callId, at: record.at, ringSeconds: record.ringSeconds ?? null, source: record.source });
}

/** Records the wake and tells every listener; answers how many took it without throwing. */
export function emitPushWake(record: PushWakeRecord): number {
  recordPushWake(record);
  let reached = 0;
  for (const l of Array.from(listeners)) {
    try {
      l(record);
      reached += 1;
    } catch {
      // a throwing listener is skipped
    }
  }
  log('emit', { callId: record.callId, source: record.source, listeners: reached });
  return reached;
}

export function onPushWake(listener: (record: PushWakeRecord) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function lastPushWake(now: number = Date.now()): PushWake | null {
  const w = currentWake(now);
  return w ? { callId: w.callId, at: w.at, ringSeconds: w.ringSeconds, source: w.source } : null;
}

export const lastPushWakeCallId = (now: number = Date.now()): string | null => currentWake(now)?.callId ?? null;

export function pushWakeCaller(callId: string | null | undefined, now: number = Date.now()): string | null {
  if (!callId) return null;
  const entry = callers.get(callId);
  if (!entry) return null;
  if (stale(entry.at, entry.ringSeconds, now)) {
    callers.delete(callId);
    return null;
  }
  return entry.caller;
}

export function preInviteAnswerDeadline(now: number = Date.now()): number | null {
  const w = currentWake(now);
  return w ? w.at + preInviteAnswerWindowMs(w.ringSeconds) : null;
}

/** How long an answer latch lives: the wake's answer window, at least 35 s; 163 s without a wake. */
export function preInviteAnswerTtlMs(now: number = Date.now()): number {
  const deadline = preInviteAnswerDeadline(now);
  return deadline === null ? preInviteAnswerWindowMs() : Math.max(PRE_INVITE_ACCEPT_TTL_MS, deadline - now);
}

export function notePushWakeRegisterSent(now: number = Date.now()) {
  const w = currentWake(now);
  if (!w || w.registerSentAt !== null) return null;
  w.registerSentAt = now;
  const stamp = { callId: w.callId, source: w.source, pushToRegisterSentMs: now - w.at };
  log('register-sent', stamp);
  return stamp;
}

export function notePushWakeRegistered(now: number = Date.now()) {
  const w = currentWake(now);
  if (!w || w.registeredReported) return null;
  w.registeredReported = true;
  const stamp = {
    callId: w.callId,
    source: w.source,
    pushToRegisterSentMs: w.registerSentAt === null ? null : w.registerSentAt - w.at,
    pushToRegisteredMs: now - w.at,
  };
  log('registered', stamp);
  return stamp;
}

export function resetPushWakesForTests(): void {
  current = null;
  callers.clear();
  listeners.clear();
}
