// Over-the-air updates of the page, as the phone builds take them: checked on mount and on every
// return to the front, one check at a time; a downloaded update is offered with a restart. The
// desktop's page comes out of the executable and updates with it (the shell's updater), so its
// update module is switched off and every check answers that nothing is available.
import { useEffect } from 'react';

import { onAppStateChange } from '../session/appState';
import { configuredRuntimeVersion } from '../src/config/runtimeVersion';
import { reportError } from '../src/telemetry';
import { confirmAlert } from '../ui/alerts';

export interface UpdatesModule {
  isEnabled: boolean;
  channel: string | null;
  runtimeVersion: string | null;
  checkForUpdateAsync(): Promise<{ isAvailable: boolean }>;
  fetchUpdateAsync(): Promise<unknown>;
  reloadAsync(): Promise<void>;
}

export const desktopUpdates: UpdatesModule = {
  isEnabled: false,
  channel: null,
  runtimeVersion: configuredRuntimeVersion(),
  checkForUpdateAsync: async () => ({ isAvailable: false }),
  fetchUpdateAsync: async () => undefined,
  reloadAsync: async () => undefined,
};

export function useOverTheAirUpdates(updates: UpdatesModule = desktopUpdates): void {
  useEffect(() => {
    if (!updates.isEnabled) return undefined;
    let checking = false;
    const report = (error: unknown, feature: string) =>
      reportError(error, { tags: { feature, channel: updates.channel ?? 'unknown', runtimeVersion: updates.runtimeVersion ?? 'unknown' } });
    const check = async () => {
      if (checking) return;
      checking = true;
      try {
        let available: boolean;
        try {
          available = (await updates.checkForUpdateAsync()).isAvailable;
        } catch (error) {
          report(error, 'ota-check-onload');
          return;
        }
        if (!available) return;
        try {
          await updates.fetchUpdateAsync();
        } catch (error) {
          report(error, 'ota-download-onload');
          return;
        }
        confirmAlert({
          title: 'Update Available',
          message: 'A new version of Orvik is ready. Restart now to apply it.',
          cancelText: 'Later',
          confirmText: 'Restart',
          onConfirm: () => void updates.reloadAsync().catch(() => undefined),
        });
      } finally {
        checking = false;
      }
    };
    void check();
    return onAppStateChange((state) => {
      if (state === 'active') void check();
    });
  }, [updates]);
}
