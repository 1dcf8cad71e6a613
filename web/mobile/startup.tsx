// The mobile integration's start-up work that the root layout runs on every platform: the call
// channels, the phone orientation lock, the notification taps and the page's over-the-air update
// check on mount, and on every change of the signed-in user the notification-permission prompt, the
// push-token registration and the reliability prompts. On the desktop each of them answers at once
// and does nothing.
import { useEffect } from 'react';

import { useAuth } from '../session/AuthProvider';
import { registerPushToken } from '../session/pushRegistration';
import { addBreadcrumb } from '../src/telemetry';
import { listenForNotificationResponses } from './notifications';
import { useOverTheAirUpdates } from './overTheAirUpdates';
import {
  maybeRequestNotificationsPermission,
  runReliabilityPromptsOnce,
  setupNotifeeChannels,
  startPhoneOrientationLock,
} from './reliability';

const failed = (step: string) => (error: unknown) =>
  addBreadcrumb('startup', `${step} failed`, { error: error instanceof Error ? error.message : String(error) }, 'warning');

/** The root layout's mount: channels, orientation lock (stopped on unmount), taps, update checks. */
export function useRootStartup(): void {
  useEffect(() => {
    setupNotifeeChannels().catch(failed('call channels'));
    const stopOrientation = startPhoneOrientationLock();
    const stopTaps = listenForNotificationResponses();
    return () => {
      stopOrientation();
      stopTaps();
    };
  }, []);
  useOverTheAirUpdates();
}

/** Mounted inside the session: runs the per-user prompts, in turn, whenever the user's record changes. */
export function UserStartupPrompts(): null {
  const { user } = useAuth();
  useEffect(() => {
    if (!user) return;
    void (async () => {
      await maybeRequestNotificationsPermission().catch(failed('notification permission prompt'));
      await registerPushToken().catch(failed('push registration'));
      await runReliabilityPromptsOnce().catch(failed('reliability prompts'));
    })();
  }, [user]);
  return null;
}
