import AsyncStorage from '@react-native-async-storage/async-storage';
import { router } from 'expo-router';
import { Linking } from 'react-native';

import { buildConfig } from '../config/buildConfig';
import { PREFERENCES_STORAGE_KEY, normalizeBlockedNumber } from '../preferences/model';
import { infoAlert } from '../../ui/alerts';
import { request } from '../../session/request';
import { pushIdentityVerdict, readSessionIdentity, type SessionIdentity } from '../../session/identity';
import { isOrgSwitchError } from '../../session/orgSwitchError';
import { __resetOrgSwitchBridgeForTests, currentOrgSwitchBridge, isCallActiveNow, waitForActiveOrg } from '../../session/orgSwitchBridge';
import { breadcrumb, report } from '../../session/telemetry';

export { isCallActiveNow, registerCallActiveCheck, registerOrgSwitchBridge, type OrgSwitchBridge } from '../../session/orgSwitchBridge';

export interface NotificationPayload {
  type?: string;
  notificationId?: string;
  recipientUserId?: string;
  organizationId?: string;
  conversationId?: string;
  contactPhone?: string;
  callerNumber?: string;
  from?: string;
  cdrId?: string;
  faxId?: string;
  callUniqueid?: string;
  uniqueid?: string;
  callId?: string;
  link?: string;
}

export const COLD_TAP_WAIT_MS = 30000;

export const PUSH_TAP_SWITCH_COPY = {
  title: 'Notification from another organization',
  blocked: 'Finish your call, then switch organization in More to open it.',
  failed: "Couldn't switch to the organization this notification is from. Switch in More, then try again.",
} as const;

// The web administration portal is served from the maker's public web origin.
const PORTAL_ORIGIN = buildConfig.publicWebOrigin;

// ---------------------------------------------------------------------------
// Bridges (the organisation switch and the call check live with the session)

let productCheck: ((product: string) => boolean) | null = null;

export function registerProductAccessCheck(check: ((product: string) => boolean) | null): void {
  productCheck = check;
}

const waitForSignedInSession = (): Promise<boolean> => waitForActiveOrg(COLD_TAP_WAIT_MS);

// ---------------------------------------------------------------------------
// Routes

const text = (v: unknown): string | undefined => (typeof v === 'string' && v.length > 0 ? v : undefined);
// Payload text becomes a route segment, so it is always encoded.
const seg = (v: string) => encodeURIComponent(v);

function faxFallback(): string {
  let deniesVorn = false;
  try {
    deniesVorn = !!productCheck && !productCheck('vorn');
  } catch {
    deniesVorn = false;
  }
  return deniesVorn ? '/(tabs)' : '/(tabs)/messages/fax';
}

function conversationRoute(p: NotificationPayload): string {
  const id = text(p.conversationId);
  if (id && id.includes(':')) return `/sms/${seg(id)}`;
  const link = text(p.link);
  const m = link ? /^\/plorn\/conversations\/([^/?#]+)\/([^/?#]+)/.exec(link) : null;
  if (m) {
    try {
      return `/sms/${seg(`${decodeURIComponent(m[1])}:${decodeURIComponent(m[2])}`)}`;
    } catch {
      // an undecodable link falls through to the inbox
    }
  }
  return '/(tabs)/messages/sms';
}

const inboundSms = (p: NotificationPayload) => (text(p.conversationId) ? `/sms/${seg(p.conversationId!)}` : '/(tabs)/messages/sms');
const callDetails = (p: NotificationPayload) => (text(p.cdrId) ? `/calls/${seg(p.cdrId!)}` : '/(tabs)/calls/recents');
const faxDetails = (p: NotificationPayload) => (text(p.faxId) ? `/fax/${seg(p.faxId!)}` : faxFallback());

export const NOTIFICATION_ROUTES: Record<string, (p: NotificationPayload) => string> = {
  'vorn.missed_call': callDetails,
  'vorn.voicemail_received': () => '/(tabs)/calls/voicemail',
  'vorn.voicemail_transcribed': () => '/(tabs)/calls/voicemail',
  'vorn.recording_ready': callDetails,
  'vorn.park_timeout': () => '/(tabs)/calls/recents',
  'vorn.fax_received': faxDetails,
  'vorn.fax_receive_failed': () => faxFallback(),
  'vorn.fax_sent': faxDetails,
  'vorn.fax_send_failed': faxDetails,
  'plorn.inbound_1to1': inboundSms,
  'plorn.inbound_campaign_reply': inboundSms,
  'plorn.send_failed': inboundSms,
  'plorn.conversation_assigned': conversationRoute,
  'plorn.mention': conversationRoute,
  'plorn.sla_breach': conversationRoute,
  'ulvo.summary_ready': (p) => {
    const id = text(p.cdrId) ?? text(p.callUniqueid) ?? text(p.uniqueid) ?? text(p.callId);
    return id ? `/calls/${seg(id)}` : '/(tabs)/calls/recents';
  },
  sms: inboundSms,
};

export function routeForNotification(payload: NotificationPayload): string | null {
  const type = text(payload.type);
  if (!type || !Object.prototype.hasOwnProperty.call(NOTIFICATION_ROUTES, type)) return null;
  return NOTIFICATION_ROUTES[type](payload);
}

export function buildQuorvelUrl(path: unknown): string | null {
  if (typeof path !== 'string' || path.length === 0 || path.length > 2048) return null;
  if (path[0] !== '/' || path[1] === '/' || path[1] === '\\') return null;
  // eslint-disable-next-line no-control-regex -- a path with a control character is refused
  if (/[\\\s\u0000-\u001f\u007f]/.test(path)) return null;
  return `${PORTAL_ORIGIN}${path}`;
}

// ---------------------------------------------------------------------------
// Suppression

const SUPPRESSIBLE_TYPES = ['sms', 'plorn.inbound_1to1', 'plorn.inbound_campaign_reply'];

export async function isNotificationSuppressed(payload: NotificationPayload): Promise<boolean> {
  let userId: string | null = null;
  let orgId: string | null = null;
  try {
    const bridge = currentOrgSwitchBridge();
    userId = bridge?.getUserId() ?? null;
    orgId = bridge?.getActiveOrgId() ?? null;
  } catch {
    // fall back to the token below
  }
  let identity: SessionIdentity = { userId, orgId };
  if (!userId || !orgId) {
    const claims = await readSessionIdentity();
    identity = { userId: userId || claims?.userId || null, orgId: orgId || claims?.orgId || null };
  }
  const verdict = pushIdentityVerdict(payload, identity);
  if (verdict === 'wrong-recipient') return true;
  if (verdict === 'other-org') return false;
  if (!SUPPRESSIBLE_TYPES.includes(payload.type ?? '')) return false;

  try {
    const raw = await AsyncStorage.getItem(PREFERENCES_STORAGE_KEY);
    if (!raw) return false;
    const prefs = JSON.parse(raw) as { mutedConversationIds?: unknown; blockedRemoteNumbers?: unknown };
    const muted = Array.isArray(prefs.mutedConversationIds) ? prefs.mutedConversationIds : [];
    if (payload.conversationId && muted.includes(payload.conversationId)) return true;
    const digits = normalizeBlockedNumber(text(payload.contactPhone) ?? text(payload.callerNumber) ?? text(payload.from));
    const blocked = Array.isArray(prefs.blockedRemoteNumbers) ? prefs.blockedRemoteNumbers : [];
    return digits.length > 0 && blocked.includes(digits);
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Routing a tap

type OrgOutcome = 'none' | 'switched' | 'blocked' | 'failed';

async function switchToPayloadOrg(payload: NotificationPayload): Promise<OrgOutcome> {
  const target = text(payload.organizationId);
  const bridge = currentOrgSwitchBridge();
  const active = bridge?.getActiveOrgId() ?? null;
  if (!target || !bridge || !active || active === target) return 'none';
  const available = bridge.getAvailableOrgIds();
  if (available.length > 0 && !available.includes(target)) {
    breadcrumb('notification', 'org switch on tap skipped: org not available to this user', undefined, 'warning');
    return 'failed';
  }
  if (isCallActiveNow()) {
    breadcrumb('notification', 'org switch on tap skipped: call active');
    return 'blocked';
  }
  try {
    await bridge.switchOrg(target);
    return 'switched';
  } catch (error) {
    if (isOrgSwitchError(error) && (error as { code?: unknown }).code === 'call-active') {
      breadcrumb('notification', 'org switch on tap skipped: call active');
      return 'blocked';
    }
    breadcrumb('notification', 'org switch on tap failed', { error: String((error as Error)?.message ?? error) }, 'warning');
    return 'failed';
  }
}

async function routeTap(payload: NotificationPayload): Promise<void> {
  if (payload.type === 'call') return;
  if (!(await waitForSignedInSession())) {
    breadcrumb('notification', 'tap dropped: no signed-in session within the cold-start wait', { type: payload.type }, 'warning');
    return;
  }
  if (await isNotificationSuppressed(payload)) {
    breadcrumb('notification', 'suppressed by mute/block or another recipient', {
      type: payload.type,
      conversationId: payload.conversationId,
    });
    return;
  }
  const org = await switchToPayloadOrg(payload);
  const route = routeForNotification(payload);
  if (route) {
    if (org === 'blocked' || org === 'failed') {
      router.navigate('/(tabs)');
      infoAlert(PUSH_TAP_SWITCH_COPY.title, PUSH_TAP_SWITCH_COPY[org]);
      return;
    }
    router.navigate(route as never);
    return;
  }
  const link = text(payload.link) ?? '/notifications';
  const direct = buildQuorvelUrl(link);
  const url = direct ?? buildQuorvelUrl('/notifications')!;
  breadcrumb('notification', 'routed to Quorvel web (no native Orvik screen)', {
    type: payload.type,
    link,
    rejected: direct === null,
  });
  await Linking.openURL(url);
}

export function routeNotificationTap(payload: NotificationPayload): void {
  void routeTap(payload ?? {}).catch((error) => {
    report(error, { tags: { feature: 'notification-router' }, extra: { type: payload?.type, link: payload?.link } });
  });
}

export async function markNotificationRead(id: unknown): Promise<void> {
  if (typeof id !== 'number' || !Number.isFinite(id) || id <= 0) return;
  try {
    await request(`/v2/portal/notifications/${id}/read`, { method: 'POST', retryable: false });
  } catch (error) {
    breadcrumb('notification', `markRead(${id}) failed`, { error: String((error as Error)?.message ?? error) }, 'warning');
  }
}

export function __resetNotificationRouterForTests(): void {
  __resetOrgSwitchBridgeForTests();
  productCheck = null;
}
