// The manual update check of the About section: it shares the title bar's update module, so a
// version either one downloads is not downloaded again. "Restart Now" never restarts during a call:
// it waits until the call state is back to idle.
import { useCallback, useEffect, useRef } from 'react';

import { applyDownloadedUpdate } from '../desktop/autoUpdate';
import type { CallState } from '../telephony';

export const UPDATES_OFF_OUTSIDE_SHELL = 'Update checks are only available in production builds.';

/** Installs the downloaded update and relaunches; a failed install throws for the caller's alert. */
export async function applyShellUpdate(): Promise<void> {
  const outcome = await applyDownloadedUpdate();
  if (outcome === 'failed') throw new Error('The update could not be installed. Orvik is still running the current version.');
  if (outcome === 'awaiting-restart') throw new Error('The update is installed. Restart Orvik to finish updating.');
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
