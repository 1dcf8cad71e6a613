// The manual update check of the About section. The shell's updater answers "unsupported" until it
// is built, so the row shows the check-failure alert rather than claiming the program is current.
// "Restart Now" never restarts during a call: it waits until the call state is back to idle.
import { useCallback, useEffect, useRef } from 'react';

import { isDesktopShell } from '../desktop/platform';
import { loadProcessApi, loadUpdaterApi } from '../desktop/shell';
import { buildConfig } from '../src/config/buildConfig';
import type { CallState } from '../telephony';

export type UpdateFailureKind = 'offline' | 'unknown';
export type UpdateCheckResult =
  | { status: 'none' }
  | { status: 'update'; version: string }
  | { status: 'error'; kind: UpdateFailureKind; detail: string };

export const UPDATES_OFF_OUTSIDE_SHELL = 'Update checks are only available in production builds.';

const OFFLINE_TEXT = /error sending request|os error 113|network|offline|failed to fetch/i;

export function classifyUpdateCheckError(detail: string, online: boolean | undefined): UpdateFailureKind {
  return online === false || OFFLINE_TEXT.test(detail) ? 'offline' : 'unknown';
}

export function updateCheckFailureCopy(kind: UpdateFailureKind): { title: string; message: string } {
  if (kind === 'offline') {
    return { title: "Can't Reach Updates", message: "Orvik couldn't reach the update server. Check your internet connection and try again." };
  }
  return {
    title: 'Update Check Failed',
    message: `Orvik couldn't check for updates. If this keeps happening, download the latest version from ${buildConfig.publicWebOrigin}.`,
  };
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/** Asks the shell's updater for a newer version; never fails. */
export async function checkShellForUpdate(): Promise<UpdateCheckResult> {
  try {
    const found = (await (await loadUpdaterApi()).check()) as { version?: unknown } | null;
    if (found && typeof found.version === 'string' && found.version) return { status: 'update', version: found.version };
    return { status: 'none' };
  } catch (e) {
    const detail = errorText(e);
    const online = typeof navigator !== 'undefined' && typeof navigator.onLine === 'boolean' ? navigator.onLine : undefined;
    return { status: 'error', kind: classifyUpdateCheckError(detail, online), detail };
  }
}

/** Installs the found update and relaunches the program. */
export async function applyShellUpdate(): Promise<void> {
  if (!isDesktopShell()) return;
  await (await loadUpdaterApi()).install({});
  await (await loadProcessApi()).relaunch();
}

/**
 * "Restart Now": applies at once while no call is up, otherwise as soon as the call state returns
 * to idle. Answers the function the button calls.
 */
export function useRestartWhenIdle(callState: CallState, apply: () => Promise<void>, onFailure: (e: unknown) => void): () => void {
  const pending = useRef(false);
  const idle = callState === 'idle';
  const run = useCallback(() => {
    pending.current = false;
    apply().catch(onFailure);
  }, [apply, onFailure]);
  useEffect(() => {
    if (pending.current && idle) run();
  }, [idle, run]);
  return useCallback(() => {
    pending.current = true;
    if (idle) run();
  }, [idle, run]);
}
