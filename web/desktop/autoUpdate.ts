// Keeping the program up to date through the shell's updater: one module that the title bar's
// banner and the More screen's "Check for Updates" row share, so a version downloaded by either is
// not downloaded again. The shell checks the manifest, verifies the archive's signature and keeps
// the verified bytes; the page only ever hands back the update's id.
import { buildConfig } from '../src/config/buildConfig';
import { addBreadcrumb, reportError } from '../src/telemetry';
import { isDesktopShell } from './platform';
import { loadProcessApi, loadUpdaterApi } from './shell';

export const CHECK_INTERVAL_MS = 1_800_000;
export const COUNTDOWN_SECONDS = 15;

export type UpdateErrorKind = 'offline' | 'unknown';
export type UpdateCheckResult =
  { status: 'none' } | { status: 'update'; version: string } | { status: 'error'; kind: UpdateErrorKind; detail: string };
export type ApplyOutcome = 'relaunching' | 'awaiting-restart' | 'failed';

interface UpdaterApi {
  check: () => Promise<unknown>;
  download: (args: Record<string, unknown>) => Promise<unknown>;
  install: (args: Record<string, unknown>) => Promise<unknown>;
}
interface ProcessApi {
  relaunch: () => Promise<unknown>;
}
interface ShellUpdate {
  rid: number;
  version: string;
}

const OFFLINE_PATTERNS = [
  /network/,
  /offline/,
  /dns/,
  /connection (refused|reset|closed|aborted)/,
  /timed? ?out/,
  /unreachable/,
  /error sending request/,
  /failed to lookup/,
  /failed to connect/,
  /os error 11001/,
  /os error 11002/,
  /os error 110/,
  /os error 111/,
  /os error 113/,
  /cancell?ed/,
  /user quit/,
];

let loaders: { updater: () => Promise<UpdaterApi>; process: () => Promise<ProcessApi> } = {
  updater: loadUpdaterApi,
  process: loadProcessApi,
};
let held: { update: ShellUpdate; version: string } | null = null;
const reported = new Set<string>();

export function __setUpdaterLoadersForTests(next: { updater: () => Promise<UpdaterApi>; process: () => Promise<ProcessApi> }) {
  loaders = next;
  held = null;
}

export function __resetUpdateCheckReportingForTests(): void {
  reported.clear();
}

export function updateCheckErrorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function classifyUpdateCheckError(error: unknown, online: boolean | undefined): UpdateErrorKind {
  if (online === false) return 'offline';
  const text = updateCheckErrorText(error).toLowerCase();
  return OFFLINE_PATTERNS.some((p) => p.test(text)) ? 'offline' : 'unknown';
}

export function updateCheckFailureCopy(kind: UpdateErrorKind): { title: string; message: string } {
  if (kind === 'offline') {
    return {
      title: "Can't Reach Updates",
      message: "Orvik couldn't reach the update server. Check your internet connection and try again.",
    };
  }
  return {
    title: 'Update Check Failed',
    message: `Orvik couldn't check for updates. If this keeps happening, download the latest version from ${buildConfig.publicWebOrigin}.`,
  };
}

function navigatorOnline(): boolean | undefined {
  const online = typeof navigator === 'undefined' ? undefined : (navigator as { onLine?: unknown }).onLine;
  return typeof online === 'boolean' ? online : undefined;
}

function asShellUpdate(value: unknown): ShellUpdate | null {
  if (!value || typeof value !== 'object') return null;
  const { rid, version } = value as { rid?: unknown; version?: unknown };
  if (typeof rid !== 'number' || typeof version !== 'string') throw new Error('the updater answered an unreadable update');
  return { rid, version };
}

export function hasDownloadedUpdate(): boolean {
  return held !== null;
}

export async function checkAndDownloadUpdate(): Promise<UpdateCheckResult> {
  if (!isDesktopShell()) return { status: 'none' };
  try {
    const updater = await loaders.updater();
    const found = asShellUpdate(await updater.check());
    if (!found) return { status: 'none' };
    if (held && held.version === found.version) return { status: 'update', version: found.version };
    await updater.download({ rid: found.rid });
    held = { update: found, version: found.version };
    return { status: 'update', version: found.version };
  } catch (error) {
    const kind = classifyUpdateCheckError(error, navigatorOnline());
    const detail = updateCheckErrorText(error);
    addBreadcrumb('desktop-update', 'checkAndDownloadUpdate failed', { kind, detail }, kind === 'offline' ? 'info' : 'error');
    const key = `${kind}:${detail}`;
    if (kind !== 'offline' && !reported.has(key)) {
      try {
        reportError(error, {
          tags: { feature: 'desktop-update-check', updateErrorKind: kind },
          fingerprint: ['desktop-update-check', kind, '{{ default }}'],
          extra: { detail },
        });
        reported.add(key);
      } catch {
        // a failed report changes nothing for the user
      }
    }
    return { status: 'error', kind, detail };
  }
}

export async function applyDownloadedUpdate(): Promise<ApplyOutcome> {
  if (!isDesktopShell() || !held) return 'failed';
  const { update, version } = held;
  let phase: 'install' | 'relaunch' = 'install';
  try {
    const updater = await loaders.updater();
    await updater.install({ rid: update.rid });
    phase = 'relaunch';
    const process = await loaders.process();
    await process.relaunch();
    return 'relaunching';
  } catch (error) {
    if (phase === 'install') held = null; // the next check downloads again
    addBreadcrumb(
      'desktop-update',
      phase === 'install' ? 'applyDownloadedUpdate: install failed' : 'applyDownloadedUpdate: installed but relaunch failed',
      { version, phase },
      'error',
    );
    if (classifyUpdateCheckError(error, undefined) !== 'offline') {
      try {
        reportError(error, { tags: { feature: 'desktop-update-apply' }, extra: { version, phase } });
      } catch {
        // ignored
      }
    }
    return phase === 'install' ? 'failed' : 'awaiting-restart';
  }
}
