import AsyncStorage from '@react-native-async-storage/async-storage';

jest.mock('expo-router', () => ({ router: { navigate: jest.fn() } }));
jest.mock('../../ui/alerts', () => ({ infoAlert: jest.fn() }));
jest.mock('../../session/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn() }));
jest.mock('../../session/request', () => ({ request: jest.fn(async () => undefined) }));
jest.mock('../../session/identity', () => ({
  ...jest.requireActual('../../session/identity'),
  readSessionIdentity: jest.fn(async () => null),
}));
jest.mock('../config/buildConfig', () => ({ buildConfig: { publicWebOrigin: 'https://www.portal.test' } }));

import { router } from 'expo-router';
import { Linking } from 'react-native';
import { infoAlert } from '../../ui/alerts';
import { request } from '../../session/request';
import { OrgSwitchError } from '../../session/orgSwitchError';
import {
  __resetNotificationRouterForTests,
  buildQuorvelUrl,
  COLD_TAP_WAIT_MS,
  isNotificationSuppressed,
  markNotificationRead,
  registerCallActiveCheck,
  registerOrgSwitchBridge,
  registerProductAccessCheck,
  routeForNotification,
  routeNotificationTap,
  type NotificationPayload,
  type OrgSwitchBridge,
} from './notificationRouter';

const navigate = router.navigate as jest.Mock;

function bridge(over: Partial<OrgSwitchBridge> = {}): OrgSwitchBridge {
  return {
    getActiveOrgId: () => 'org_acme',
    getAvailableOrgIds: () => ['org_acme', 'org_birch'],
    getUserId: () => 'u1',
    switchOrg: jest.fn(async () => undefined),
    ...over,
  };
}

async function flush() {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
}

beforeEach(async () => {
  __resetNotificationRouterForTests();
  navigate.mockClear();
  (infoAlert as jest.Mock).mockClear();
  await AsyncStorage.clear();
});

describe('payload → route', () => {
  it.each<[NotificationPayload, string | null]>([
    [{ type: 'vorn.missed_call' }, '/(tabs)/calls/recents'],
    [{ type: 'vorn.missed_call', cdrId: 'cdr 7/x' }, '/calls/cdr%207%2Fx'],
    [{ type: 'vorn.voicemail_transcribed' }, '/(tabs)/calls/voicemail'],
    [{ type: 'vorn.fax_received', faxId: 'f1' }, '/fax/f1'],
    [{ type: 'vorn.fax_receive_failed' }, '/(tabs)/messages/fax'],
    [{ type: 'plorn.inbound_1to1', conversationId: 'c1' }, '/sms/c1'],
    [{ type: 'plorn.send_failed' }, '/(tabs)/messages/sms'],
    [{ type: 'plorn.mention', conversationId: 'acme:+15551234567' }, '/sms/acme%3A%2B15551234567'],
    [{ type: 'plorn.mention', conversationId: 'c9', link: '/plorn/conversations/acme/%2B15551234567' }, '/sms/acme%3A%2B15551234567'],
    [{ type: 'plorn.sla_breach', link: '/plorn/conversations/a/%E0%A4' }, '/(tabs)/messages/sms'],
    [{ type: 'ulvo.summary_ready', uniqueid: 'u#1' }, '/calls/u%231'],
    [{ type: 'ulvo.summary_ready' }, '/(tabs)/calls/recents'],
    [{ type: 'sms', conversationId: '../x' }, '/sms/..%2Fx'],
    [{ type: 'toString' }, null],
    [{ type: 'crm.digest' }, null],
  ])('%p → %p', (payload, route) => {
    expect(routeForNotification(payload)).toBe(route);
  });

  it('falls back to the tabs for a fax when the user lacks telephony', () => {
    registerProductAccessCheck((p) => p !== 'vorn');
    expect(routeForNotification({ type: 'vorn.fax_sent' })).toBe('/(tabs)');
  });

  it.each([
    ['/billing', 'https://www.portal.test/billing'],
    ['//evil.test/x', null],
    ['/\\evil', null],
    ['/a b', null],
    ['relative', null],
    ['/' + 'a'.repeat(2048), null],
  ])('portal url of %p', (path, url) => {
    expect(buildQuorvelUrl(path)).toBe(url);
  });
});

describe('suppression', () => {
  beforeEach(async () => {
    registerOrgSwitchBridge(bridge());
    await AsyncStorage.setItem(
      '@orvik_preferences',
      JSON.stringify({ mutedConversationIds: ['muted-1'], blockedRemoteNumbers: ['15551234567'] }),
    );
  });

  it.each<[NotificationPayload, boolean]>([
    [{ type: 'sms', recipientUserId: 'someone-else' }, true],
    [{ type: 'sms', organizationId: 'org_birch', conversationId: 'muted-1' }, false],
    [{ type: 'sms', conversationId: 'muted-1' }, true],
    [{ type: 'plorn.inbound_1to1', contactPhone: '+1 (555) 123-4567' }, true],
    [{ type: 'sms', from: '555-0000' }, false],
    [{ type: 'plorn.mention', conversationId: 'muted-1' }, false],
  ])('%p suppressed: %p', async (payload, suppressed) => {
    expect(await isNotificationSuppressed(payload)).toBe(suppressed);
  });

  it('is not suppressed when the stored document is unreadable', async () => {
    await AsyncStorage.setItem('@orvik_preferences', '{broken');
    expect(await isNotificationSuppressed({ type: 'sms', conversationId: 'muted-1' })).toBe(false);
  });
});

describe('routing a tap', () => {
  it('switches organisation first, then opens the route', async () => {
    const b = bridge();
    registerOrgSwitchBridge(b);
    routeNotificationTap({ type: 'vorn.missed_call', organizationId: 'org_birch', cdrId: 'c1' });
    await flush();
    expect(b.switchOrg).toHaveBeenCalledWith('org_birch');
    expect(navigate).toHaveBeenCalledWith('/calls/c1');
  });

  it.each([
    [
      'a call is active',
      () => registerCallActiveCheck(() => true),
      bridge(),
      'Finish your call, then switch organization in More to open it.',
    ],
    [
      'the switch refuses',
      () => undefined,
      bridge({
        switchOrg: jest.fn(async () => {
          throw new OrgSwitchError('call-active');
        }),
      }),
      'Finish your call, then switch organization in More to open it.',
    ],
    [
      'the org is not available',
      () => undefined,
      bridge({ getAvailableOrgIds: () => ['org_acme'] }),
      "Couldn't switch to the organization this notification is from. Switch in More, then try again.",
    ],
  ])('when %s it opens the tabs with the alert', async (_n, setup, b, text) => {
    setup();
    registerOrgSwitchBridge(b);
    routeNotificationTap({ type: 'vorn.voicemail_received', organizationId: 'org_birch' });
    await flush();
    expect(navigate).toHaveBeenCalledWith('/(tabs)');
    expect(infoAlert).toHaveBeenCalledWith('Notification from another organization', text);
  });

  it('ignores calls and opens the portal for types without a screen', async () => {
    const open = jest.spyOn(Linking, 'openURL').mockResolvedValue(true);
    registerOrgSwitchBridge(bridge());
    routeNotificationTap({ type: 'call' });
    routeNotificationTap({ type: 'billing.invoice', link: '//evil.test' });
    routeNotificationTap({ type: 'billing.invoice', link: '/billing/7' });
    await flush();
    expect(navigate).not.toHaveBeenCalled();
    expect(open.mock.calls).toEqual([['https://www.portal.test/notifications'], ['https://www.portal.test/billing/7']]);
  });

  it('waits for a sign-in after a cold tap, and drops the tap after 30 s', async () => {
    jest.useFakeTimers();
    try {
      routeNotificationTap({ type: 'vorn.park_timeout' });
      await jest.advanceTimersByTimeAsync(1000);
      registerOrgSwitchBridge(bridge());
      await jest.advanceTimersByTimeAsync(10);
      expect(navigate).toHaveBeenCalledWith('/(tabs)/calls/recents');

      navigate.mockClear();
      registerOrgSwitchBridge(null);
      routeNotificationTap({ type: 'vorn.park_timeout' });
      await jest.advanceTimersByTimeAsync(COLD_TAP_WAIT_MS + 10);
      registerOrgSwitchBridge(bridge());
      await jest.advanceTimersByTimeAsync(10);
      expect(navigate).not.toHaveBeenCalled();
    } finally {
      jest.useRealTimers();
    }
  });
});

describe('markNotificationRead', () => {
  it.each([0, -1, NaN, '5'])('sends nothing for %p', async (id) => {
    (request as jest.Mock).mockClear();
    await markNotificationRead(id);
    expect(request).not.toHaveBeenCalled();
  });

  it('posts the read mark once', async () => {
    (request as jest.Mock).mockClear();
    await markNotificationRead(42);
    expect(request).toHaveBeenCalledWith('/v2/portal/notifications/42/read', { method: 'POST', retryable: false });
  });
});
