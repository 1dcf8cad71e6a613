// Outside the shell, the browser decides whether Orvik may show notifications (the incoming-call
// notification while the tab is in the background). What the More screen's browser-notifications row
// says for each permission state, and whether pressing it asks.
import type { BadgeVariant } from '../ui/kit';

export type BrowserNotificationState = 'granted' | 'denied' | 'default' | 'unsupported';

/**
 * The page's notification permission; 'unsupported' where the browser has no notifications, or in a
 * Safari tab on an iPhone or iPad, which gets them only as an installed app.
 */
export function browserNotificationState(
  permission: unknown = typeof Notification === 'undefined' ? undefined : Notification.permission,
  iosSafariTab = false,
): BrowserNotificationState {
  if (iosSafariTab) return 'unsupported';
  return permission === 'granted' || permission === 'denied' || permission === 'default' ? permission : 'unsupported';
}

export const BROWSER_NOTIFICATIONS_COPY = {
  section: 'BROWSER NOTIFICATIONS',
  label: 'Browser Notifications',
  note: 'Push notifications reach the Orvik app on your phone. In this browser, Orvik shows a notification when a call comes in while its tab is in the background.',
  askHint: "Asks this browser to show Orvik's notifications",
  deniedHint: "Notifications are blocked in this browser's site settings for Orvik.",
} as const;

/** The row for a state: its badge and hint, and whether a press asks the browser. */
export function browserNotificationsRow(state: BrowserNotificationState): {
  badge: string;
  variant: BadgeVariant;
  hint?: string;
  asks: boolean;
} {
  switch (state) {
    case 'granted':
      return { badge: 'Allowed', variant: 'active', asks: false };
    case 'denied':
      return { badge: 'Blocked', variant: 'error', hint: BROWSER_NOTIFICATIONS_COPY.deniedHint, asks: false };
    case 'default':
      return { badge: 'Allow', variant: 'pending', hint: BROWSER_NOTIFICATIONS_COPY.askHint, asks: true };
    default:
      return { badge: 'Not available', variant: 'inactive', asks: false };
  }
}
