// Push notifications as the root layout meets them: the rule for presenting one that arrives while
// the page is in front, and the taps on them (the one that launched the app and later ones). The
// desktop shell's notifications carry only a title and a body and no push reaches the page, so the
// notification system here never presents or answers anything; the rule and the routing are kept
// for the builds that have one.
import { getActiveConversation } from '../messaging';
import {
  isNotificationSuppressed,
  markNotificationRead,
  routeNotificationTap,
  type NotificationPayload,
} from '../src/services/notificationRouter';
import { addBreadcrumb } from '../src/telemetry';

export interface NotificationPresentation {
  shouldShowAlert: boolean;
  shouldShowBanner: boolean;
  shouldShowList: boolean;
  shouldPlaySound: boolean;
  shouldSetBadge: boolean;
}

export const SHOW_NOTHING: NotificationPresentation = Object.freeze({
  shouldShowAlert: false,
  shouldShowBanner: false,
  shouldShowList: false,
  shouldPlaySound: false,
  shouldSetBadge: false,
});
export const SHOW: NotificationPresentation = Object.freeze({
  shouldShowAlert: true,
  shouldShowBanner: true,
  shouldShowList: true,
  shouldPlaySound: true,
  shouldSetBadge: false,
});

const MESSAGE_TYPES = ['sms', 'plorn.inbound_1to1', 'plorn.inbound_campaign_reply'];

const dataOf = (value: unknown): Record<string, unknown> => (value && typeof value === 'object' ? (value as Record<string, unknown>) : {});

/** How a notification arriving in front is presented: calls and the open or muted conversation not at all. */
export async function notificationPresentation(data: unknown): Promise<NotificationPresentation> {
  const d = dataOf(data);
  if (d.type === 'call') return SHOW_NOTHING;
  if (typeof d.type === 'string' && MESSAGE_TYPES.includes(d.type)) {
    try {
      if (typeof d.conversationId === 'string' && d.conversationId === getActiveConversation()) return SHOW_NOTHING;
      const texts = Object.fromEntries(Object.entries(d).filter(([, v]) => typeof v === 'string')) as NotificationPayload;
      if (await isNotificationSuppressed(texts)) return SHOW_NOTHING;
    } catch {
      // a check that fails shows the notification
    }
  }
  return SHOW;
}

export interface NotificationResponse {
  notification?: { request?: { content?: { data?: unknown } } };
}

interface NotificationSystem {
  setNotificationHandler(handler: {
    handleNotification: (n: { request?: { content?: { data?: unknown } } }) => Promise<NotificationPresentation>;
  }): void;
  getLastNotificationResponse(): Promise<NotificationResponse | null>;
  addNotificationResponseListener(listener: (r: NotificationResponse) => void): { remove(): void };
}

/** The desktop has no push notification system: nothing is presented, no tap is answered. */
export const desktopNotifications: NotificationSystem = {
  setNotificationHandler: () => undefined,
  getLastNotificationResponse: async () => null,
  addNotificationResponseListener: () => ({ remove: () => undefined }),
};

export function setNotificationPresentationRule(system: NotificationSystem = desktopNotifications): void {
  system.setNotificationHandler({ handleNotification: (n) => notificationPresentation(n?.request?.content?.data) });
}

/** A tap: route it, then mark it read when it names its notification. */
export function handleNotificationResponse(response: NotificationResponse | null | undefined): void {
  const data = dataOf(response?.notification?.request?.content?.data) as NotificationPayload;
  routeNotificationTap(data);
  const id = (data as Record<string, unknown>).notificationId;
  if (id !== undefined && id !== null && id !== '') void markNotificationRead(Number(id));
}

/** Asks once for the tap that launched the app and follows later taps; answers the stop function. */
export function listenForNotificationResponses(system: NotificationSystem = desktopNotifications): () => void {
  system.getLastNotificationResponse().then(
    (response) => {
      if (response) handleNotificationResponse(response);
    },
    (error: unknown) =>
      addBreadcrumb(
        'notification',
        'getLastNotificationResponse failed',
        { error: error instanceof Error ? error.message : String(error) },
        'warning',
      ),
  );
  const subscription = system.addNotificationResponseListener(handleNotificationResponse);
  return () => subscription.remove();
}
