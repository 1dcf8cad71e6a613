// Ringing reliability on phones (notification permission, phone account, background activity,
// full-screen calls), its snooze store, the home-screen banner, start-up prompts, call channels and
// the phone orientation lock. In the desktop shell every check answers 'na', the banner renders
// nothing and the start-up work resolves at once; the rules are kept for the phone builds.
import AsyncStorage from '@react-native-async-storage/async-storage';
import { useCallback, useEffect, useRef, useState } from 'react';
import { Linking } from 'react-native';

import { buildConfig } from '../src/config/buildConfig';
import { addBreadcrumb, reportError } from '../src/telemetry';
import { TABLET_MIN_SIDE_PX } from '../ui/frame/layout';

export type ReliabilityCheckId = 'notifications' | 'phoneAccount' | 'battery' | 'fsi';
export type ReliabilityStatus = 'fail' | 'unknown' | 'na';
export interface ReliabilityCheck {
  id: ReliabilityCheckId;
  label: string;
  status: ReliabilityStatus;
}

export const SNOOZE_KEY_FSI_PROMPT = 'orvik:reliability:fsi-snooze:prompt';
export const SNOOZE_KEY_FSI_BANNER = 'orvik:reliability:fsi-snooze:banner';
export const ADVISORY_SNOOZE_KEY: Partial<Record<ReliabilityCheckId, string>> = { fsi: SNOOZE_KEY_FSI_BANNER };
export const SNOOZE_DAYS = 7;
export const SHORT_SNOOZE_HOURS = 24;
const SNOOZE_MS = SNOOZE_DAYS * 86_400_000;
const SHORT_SNOOZE_MS = SHORT_SNOOZE_HOURS * 3_600_000;
export const BACKGROUND_WAKE_DOC_URL = `${buildConfig.publicWebOrigin}/support`;

export const CALL_RINGTONE_SOUND = 'call_ringtone';
export const CALL_RING_CHANNEL_ID = 'calls_ring_v3';
export const CALL_RING_NOVIB_CHANNEL_ID = 'calls_ring_novib_v3';
export const CALL_KEEPALIVE_CHANNEL_ID = 'calls_keepalive_v3';
/**
 * The notification library's categories, which the phone builds give their call notifications. This
 * build has no such library (the shell shows its own notifications), so its values stand here.
 */
export const AndroidCategory = {
  ALARM: 'alarm',
  CALL: 'call',
  EMAIL: 'email',
  ERROR: 'error',
  EVENT: 'event',
  MESSAGE: 'msg',
  NAVIGATION: 'navigation',
  PROGRESS: 'progress',
  PROMO: 'promo',
  RECOMMENDATION: 'recommendation',
  REMINDER: 'reminder',
  SERVICE: 'service',
  SOCIAL: 'social',
  STATUS: 'status',
  SYSTEM: 'sys',
  TRANSPORT: 'transport',
} as const;
export type AndroidCategory = (typeof AndroidCategory)[keyof typeof AndroidCategory];

const CHECKS: Array<[ReliabilityCheckId, string]> = [
  ['notifications', 'Notification permission'],
  ['phoneAccount', 'Phone account (call display)'],
  ['battery', 'Battery (background activity)'],
  ['fsi', 'Full-screen calls'],
];

export async function runReliabilityChecks(): Promise<ReliabilityCheck[]> {
  return CHECKS.map(([id, label]) => ({ id, label, status: 'na' }));
}

export const hasHardFailure = (checks: ReliabilityCheck[]) => checks.some((c) => c.status === 'fail');
export const failureCount = (checks: ReliabilityCheck[]) => checks.filter((c) => c.status === 'fail').length;
export const advisoryChecks = (checks: ReliabilityCheck[]) => checks.filter((c) => c.status === 'unknown' && c.id === 'fsi');
export type SettingsOpened = 'none' | 'exact' | 'general';
export const openSettingsFor = async (_id: ReliabilityCheckId): Promise<SettingsOpened> => 'none';

/**
 * What the banner does with an advisory once its settings were opened: the exact page settles it
 * for good, any other page only for a day, and nothing opened changes nothing.
 */
export function advisoryAfterSettings(opened: SettingsOpened): 'acknowledge' | 'snooze-briefly' | 'keep' {
  if (opened === 'exact') return 'acknowledge';
  return opened === 'none' ? 'keep' : 'snooze-briefly';
}

/** The banner's "open settings" of a check (phone builds): open them, refresh, then settle an advisory. */
export async function openCheckSettings(
  check: ReliabilityCheck,
  status: Pick<ReturnType<typeof useReliabilityStatus>, 'refresh' | 'acknowledgeAdvisory' | 'snoozeAdvisoryBriefly'>,
  open: (id: ReliabilityCheckId) => Promise<SettingsOpened> = openSettingsFor,
): Promise<void> {
  const opened = await open(check.id);
  await status.refresh();
  if (!advisoryChecks([check]).length) return;
  const next = advisoryAfterSettings(opened);
  if (next === 'acknowledge') status.acknowledgeAdvisory(check.id);
  else if (next === 'snooze-briefly') status.snoozeAdvisoryBriefly(check.id);
}

export async function openBackgroundWakeDoc(): Promise<void> {
  try {
    // A new window, which the shell hands to the default browser.
    await Linking.openURL(BACKGROUND_WAKE_DOC_URL);
  } catch (error) {
    reportError(error, { tags: { feature: 'reliability-doc' } });
  }
}

interface SnoozeRecord {
  at: number;
  status: string;
  ttlMs?: number;
  permanent?: boolean;
}

async function write(key: string, record: SnoozeRecord, failure: string) {
  try {
    await AsyncStorage.setItem(key, JSON.stringify(record));
  } catch (error) {
    addBreadcrumb('reliability', failure, { key, error: String(error) }, 'warning');
  }
}

export const snooze = (key: string, status: string, now: number, ttlMs = SNOOZE_MS) =>
  write(key, { at: now, status, ttlMs }, 'snooze write failed');
export const snoozeBriefly = (key: string, status: string, now: number) => snooze(key, status, now, SHORT_SNOOZE_MS);
export const acknowledge = (key: string, status: string, now: number) =>
  write(key, { at: now, status, permanent: true }, 'acknowledge write failed');
export const clearSnooze = (key: string) => AsyncStorage.removeItem(key).catch(() => undefined);

export async function isSnoozed(key: string, status: string, now: number): Promise<boolean> {
  let record: Partial<SnoozeRecord> | null;
  try {
    const raw = await AsyncStorage.getItem(key);
    record = raw ? (JSON.parse(raw) as Partial<SnoozeRecord>) : null;
  } catch (error) {
    addBreadcrumb('reliability', 'snooze read failed', { key, error: String(error) }, 'warning');
    return false;
  }
  if (!record || typeof record.at !== 'number' || typeof record.status !== 'string' || record.status !== status) return false;
  if (record.permanent === true) return true;
  const ttl = typeof record.ttlMs === 'number' ? record.ttlMs : SNOOZE_MS;
  return record.at <= now && now - record.at < ttl;
}

export function useReliabilityStatus() {
  const [results, setResults] = useState<ReliabilityCheck[]>([]);
  const [advisories, setAdvisories] = useState<ReliabilityCheck[]>([]);
  const [isLoading, setLoading] = useState(false);
  const running = useRef(false);
  const dismissing = useRef(new Set<ReliabilityCheckId>());
  const mounted = useRef(true);

  const refresh = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setLoading(true);
    try {
      const checks = await runReliabilityChecks();
      const now = Date.now();
      const open: ReliabilityCheck[] = [];
      for (const c of advisoryChecks(checks)) {
        const key = ADVISORY_SNOOZE_KEY[c.id];
        if (key && !dismissing.current.has(c.id) && !(await isSnoozed(key, c.status, now))) open.push(c);
      }
      if (mounted.current) {
        setResults(checks);
        setAdvisories(open);
      }
    } finally {
      running.current = false;
      if (mounted.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    const onVisible = () => document.visibilityState === 'visible' && void refresh();
    if (typeof document !== 'undefined') document.addEventListener('visibilitychange', onVisible);
    return () => {
      mounted.current = false;
      if (typeof document !== 'undefined') document.removeEventListener('visibilitychange', onVisible);
    };
  }, [refresh]);

  const settle = (id: ReliabilityCheckId, store: (key: string, status: string, now: number) => Promise<unknown>) => {
    const check = advisories.find((c) => c.id === id);
    const key = ADVISORY_SNOOZE_KEY[id];
    dismissing.current.add(id);
    setAdvisories((list) => list.filter((c) => c.id !== id));
    if (check && key) void store(key, check.status, Date.now()).finally(() => dismissing.current.delete(id));
  };

  return {
    results,
    allOk: !hasHardFailure(results),
    hardFailures: failureCount(results),
    advisories,
    isLoading,
    refresh,
    dismissAdvisory: (id: ReliabilityCheckId) => settle(id, snooze),
    acknowledgeAdvisory: (id: ReliabilityCheckId) => settle(id, acknowledge),
    snoozeAdvisoryBriefly: (id: ReliabilityCheckId) => settle(id, snoozeBriefly),
  };
}

/** Every check is 'na' in the shell: the banner runs its checks and shows nothing. */
export function ReliabilityBanner(): null {
  useReliabilityStatus();
  return null;
}

export const maybeRequestNotificationsPermission = async (): Promise<void> => undefined;
export const runReliabilityPromptsOnce = async (): Promise<void> => undefined;
export const getCallRingChannelId = (vibrate: boolean) => (vibrate ? CALL_RING_CHANNEL_ID : CALL_RING_NOVIB_CHANNEL_ID);
export const setupNotifeeChannels = async (): Promise<void> => undefined;
export const stopCallForegroundService = async (): Promise<void> => undefined;
export const registerCallForegroundServiceRunner = (): void => undefined;

export const decideOrientation = (width: number, height: number): 'lock-portrait' | 'unlock' =>
  Math.min(width, height) < TABLET_MIN_SIDE_PX ? 'lock-portrait' : 'unlock';

/** The web view has no orientation control. */
export const startPhoneOrientationLock = (): (() => void) => () => undefined;
