// A small launch trace: start-up milestones kept in web storage under one key per run.
// Traces of earlier runs are pruned to the newest few so storage does not grow forever.
import AsyncStorage from '@react-native-async-storage/async-storage';

import { addBreadcrumb } from './breadcrumbs';

export const LAUNCH_TRACE_TAG = '[orvik-launch]';
export const LAUNCH_TRACE_PREFIX = 'orvik:launch-trace:';
export const LAUNCH_TRACE_MAX_ENTRIES = 24;
/** Runs whose traces are kept, this one included. */
export const LAUNCH_TRACE_KEEP_RUNS = 5;

const loadedAt = Date.now();
const loadedPerf = typeof performance !== 'undefined' && performance.now ? performance.now() : 0;

function random36(n: number): string {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

export const LAUNCH_ID = `${loadedAt.toString(36)}-${random36(6)}`;
const RUN_KEY = LAUNCH_TRACE_PREFIX + LAUNCH_ID;

export interface LaunchTraceEntry {
  id: string;
  n: number;
  ev: string;
  at: number;
  ms: number;
  d?: Record<string, unknown>;
}

let counter = 0;
const entries: LaunchTraceEntry[] = [];
let chain: Promise<unknown> = Promise.resolve();

function sinceLoad(): number {
  if (typeof performance !== 'undefined' && performance.now) return Math.round(performance.now() - loadedPerf);
  return Date.now() - loadedAt;
}

/** Keys are prefix + base-36 load time + "-" + random, so the load time orders them. */
export async function pruneOldLaunchTraces(keep: number = LAUNCH_TRACE_KEEP_RUNS): Promise<void> {
  const keys = (await AsyncStorage.getAllKeys()).filter((k) => k.startsWith(LAUNCH_TRACE_PREFIX) && k !== RUN_KEY);
  const loadTime = (k: string) => parseInt(k.slice(LAUNCH_TRACE_PREFIX.length).split('-')[0], 36) || 0;
  keys.sort((a, b) => loadTime(b) - loadTime(a));
  const stale = keys.slice(Math.max(0, keep - 1));
  if (stale.length) await AsyncStorage.multiRemove(stale);
}

export function traceLaunch(event: string, data?: Record<string, unknown>): void {
  counter += 1;
  const entry: LaunchTraceEntry = { id: LAUNCH_ID, n: counter, ev: event, at: Date.now(), ms: sinceLoad() };
  if (data !== undefined) entry.d = data;
  try {
    console.log(`${LAUNCH_TRACE_TAG} ${JSON.stringify(entry)}`);
  } catch {
    // console unavailable
  }
  addBreadcrumb('launch-trace', event, { launchId: LAUNCH_ID, n: entry.n, ms: entry.ms, ...(data ?? {}) }, 'info');
  if (entries.length >= LAUNCH_TRACE_MAX_ENTRIES) entries.shift();
  entries.push(entry);
  const snapshot = JSON.stringify(entries);
  const first = counter === 1;
  chain = chain
    .then(() => AsyncStorage.setItem(RUN_KEY, snapshot))
    .then(() => (first ? pruneOldLaunchTraces() : undefined))
    .catch(() => undefined);
}

export function __launchTraceSettledForTests(): Promise<unknown> {
  return chain;
}
