import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React, { act } from 'react';

jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
jest.mock('../../session/AuthProvider', () => ({ useAuth: jest.fn() }));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockRouter = { push: jest.fn(), replace: jest.fn(), setParams: jest.fn() };
let mockParams: Record<string, string> = {};
const mockNavigation = { setParams: jest.fn() };
jest.mock('expo-router', () => ({
  useRouter: () => mockRouter,
  useNavigation: () => mockNavigation,
  useLocalSearchParams: () => mockParams,
}));
jest.mock('../queries/dnd', () => ({
  useServerDnd: () => ({ enabled: false, setEnabled: () => undefined, isSaving: false, serverBacked: true }),
}));
const mockSip = { sipStatus: 'registered', callState: 'idle' };
jest.mock('../../telephony', () => ({ useSip: () => mockSip }));
const mockGetMyE911 = jest.fn();
jest.mock('../../session/request', () => ({
  ...jest.requireActual('../../session/request'),
  accountApi: { getMyE911: () => mockGetMyE911() },
}));

import { installFakeBridge } from '../../desktop/testBridge';
import { useAuth } from '../../session/AuthProvider';
import { OrgSwitchError } from '../../session/orgSwitchError';
import { DIALOG_HOST_ID } from '../../ui/alerts';
import { flush, renderScreen, type DomRender } from '../../ui/testing/testDom';
import { MoreScreen } from './MoreScreen';

const E911_ENTRY = {
  phoneNumber: '5125550100',
  friendlyName: 'Front desk',
  address: { street1: '100 Main St', street2: 'Suite 4', city: 'Austin', state: 'TX', zip: '78701' },
  validatedAt: '2026-01-01T00:00:00Z',
};
const ACME = { orgId: 'org_acme', name: 'Acme Dental' };
const BIRCH = { orgId: 'org_birch', name: 'Birch Legal' };

const switchOrg = jest.fn();
const logout = jest.fn();
let queryClient: QueryClient;
let view: DomRender | null = null;

function signedIn(orgs: Array<{ orgId: string; name: string }>, user: Record<string, unknown> = {}) {
  (useAuth as jest.Mock).mockReturnValue({
    user: { id: 'usr_alice', organizationId: 'org_acme', ...user },
    availableOrgs: orgs,
    switchOrg,
    logout,
  });
}

async function render() {
  const screen = await renderScreen(
    <QueryClientProvider client={queryClient}>
      <MoreScreen />
    </QueryClientProvider>,
  );
  view = screen;
  return screen;
}

const radios = () => [...document.querySelectorAll<HTMLElement>('[aria-label="Organizations"] [role="radio"]')];
const dialogText = () => document.getElementById(DIALOG_HOST_ID)?.textContent ?? '';
const button = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('[role="button"]')].filter((el) => el.textContent?.trim() === label);

beforeEach(() => {
  mockParams = {};
  mockNavigation.setParams.mockReset();
  mockSip.sipStatus = 'registered';
  mockGetMyE911.mockReset().mockResolvedValue({ success: true, data: [] });
  switchOrg.mockReset().mockResolvedValue(undefined);
  logout.mockReset().mockResolvedValue(undefined);
  queryClient = new QueryClient();
});

afterEach(() => {
  view?.unmount();
  view = null;
  document.getElementById(DIALOG_HOST_ID)?.remove();
});

describe('account section', () => {
  it.each([
    ['one organisation, named in the list', [ACME], {}, 'Acme Dental'],
    ['one organisation, named only on the user', [], { organizationName: 'Acme Dental' }, 'Acme Dental'],
    ['no organisation name at all', [], { organizationId: null }, '—'],
  ])('%s: a plain "Organization" row and no switch', async (_case, orgs, user, shown) => {
    signedIn(orgs, user);
    const v = await render();
    expect(v.container.textContent).toContain(`Organization${shown}`);
    expect(v.container.textContent).not.toContain('Switch Organization');
  });

  it('opens the list, closes it on the current organisation, and switches to another', async () => {
    signedIn([ACME, BIRCH]);
    const v = await render();
    const row = v.byLabel('Switch organization, current: Acme Dental');
    expect(row?.textContent).toBe('Switch OrganizationAcme Dental');
    await v.click(row);
    expect(v.byLabel('Organizations')).not.toBeNull();
    expect(radios().map((r) => [r.textContent, r.getAttribute('aria-checked')])).toEqual([
      ['Acme Dental', 'true'],
      ['Birch Legal', 'false'],
    ]);

    await v.click(radios()[0]);
    expect(switchOrg).not.toHaveBeenCalled();
    expect(v.byLabel('Organizations')).toBeNull();

    const invalidate = jest.spyOn(queryClient, 'invalidateQueries');
    await v.click(v.byLabel('Switch organization, current: Acme Dental'));
    let finish!: () => void;
    switchOrg.mockReturnValueOnce(new Promise<void>((resolve) => (finish = resolve)));
    await v.click(radios()[1]);
    expect(switchOrg).toHaveBeenCalledWith('org_birch');
    // every choice waits while the switch runs
    expect(radios().every((r) => r.getAttribute('aria-disabled') === 'true')).toBe(true);
    expect(invalidate).not.toHaveBeenCalled();
    await act(async () => finish());
    await flush();
    expect(invalidate).toHaveBeenCalledWith();
    expect(v.byLabel('Organizations')).toBeNull();
    expect(dialogText()).toBe('');
  });

  it.each([
    ['during a call', new OrgSwitchError('call-active'), 'Finish your call before switching organization.'],
    ['after a refused session check', new OrgSwitchError('signed-out'), "Couldn't switch organization — please sign in again"],
    ['on any other failure', new Error('Request failed with status 500'), 'Could not switch organization. Please try again.'],
  ])('a switch that fails %s says why and closes the list', async (_case, error, message) => {
    signedIn([ACME, BIRCH]);
    switchOrg.mockRejectedValueOnce(error);
    const invalidate = jest.spyOn(queryClient, 'invalidateQueries');
    const v = await render();
    await v.click(v.byLabel('Switch organization, current: Acme Dental'));
    await v.click(radios()[1]);
    await flush();
    expect(dialogText()).toContain('Switch Failed');
    expect(dialogText()).toContain(message);
    expect(invalidate).not.toHaveBeenCalled();
    expect(v.byLabel('Organizations')).toBeNull();
  });
});

describe('sign-out', () => {
  it('asks first: Cancel keeps the session, Sign Out signs out', async () => {
    signedIn([ACME]);
    const v = await render();
    await v.click(button('Sign Out')[0]);
    expect(document.body.textContent).toContain('Sign out of Orvik?');
    expect(v.byLabel('Close')).toBeNull();

    await v.click(button('Cancel')[0]);
    expect(document.body.textContent).not.toContain('Sign out of Orvik?');
    expect(logout).not.toHaveBeenCalled();

    await v.click(button('Sign Out')[0]);
    const inSheet = button('Sign Out').find((el) => v.byTestId('sign-out-sheet')?.contains(el));
    await v.click(inSheet ?? null);
    expect(logout).toHaveBeenCalledTimes(1);
    expect(document.body.textContent).not.toContain('Sign out of Orvik?');
  });
});

describe('the settings list', () => {
  it('stands in order, with the E911 count on its row', async () => {
    signedIn([ACME], { firstName: 'Alice', lastName: 'Adams', email: 'alice@acme.test', extensionNumber: '1001' });
    mockGetMyE911.mockResolvedValue({ success: true, data: [E911_ENTRY, { ...E911_ENTRY, validatedAt: undefined }] });
    const v = await render();
    // the E911 count arrives with its query
    for (let i = 0; i < 50 && !(v.container.textContent ?? '').includes('2 locations'); i++) await flush();
    const text = v.container.textContent ?? '';
    const order = [
      'More',
      'Alice Adams',
      'PROFILE',
      'Edit Profile',
      'Emergency Location (E911)2 locations',
      'ACCOUNT',
      'CALLING',
      'Do Not Disturb',
      'Wi-Fi Only Calling',
      'Start on Speaker',
      'Hide Caller ID',
      'Blocked Numbers',
      'Voicemail PIN',
      'NOTIFICATIONS',
      'Push Notifications',
      'SOUND',
      'DTMF Tones',
      'Call Control Sounds',
      'APPEARANCE',
      'ABOUT',
      'Help & Support',
      'SIP Status',
      'Check for Updates',
      'About Orvik (v',
      'Sign Out',
      'KORVANET',
    ];
    const at = order.map((t) => text.indexOf(t));
    expect(at.every((i) => i >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(v.byLabel('Edit profile, Alice Adams')).not.toBeNull();
    expect(['System theme', 'Dark theme', 'OLED theme', 'Light theme'].every((l) => v.byLabel(l))).toBe(true);
  });

  it('offers the voicemail PIN only to a user with an extension', async () => {
    signedIn([ACME], { firstName: 'Carol', email: 'carol@acme.test', extensionId: null, extensionNumber: null });
    const v = await render();
    await flush();
    expect(v.container.textContent).not.toContain('Voicemail PIN');
  });

  it.each([
    ['registered', 'Registered'],
    ['connecting', 'Connecting…'],
    ['wifi_only', 'Wi-Fi Only'],
    ['error', 'Reconnecting…'],
    ['failed', 'Failed'],
    ['unregistering', 'Stopping…'],
    ['idle', 'Offline'],
    ['server_error', 'Offline'],
    ['auth_error', 'Offline'],
  ])('SIP status %s reads "%s"', async (status, badge) => {
    signedIn([ACME]);
    mockSip.sipStatus = status;
    const v = await render();
    expect(v.byTestId('sip-status-row')?.textContent).toBe(`SIP Status${badge}`);
  });

  it('opens the emergency-location sheet once for e911=1 and drops the parameter', async () => {
    signedIn([ACME]);
    mockParams = { e911: '1' };
    mockGetMyE911.mockResolvedValue({ success: true, data: [E911_ENTRY] });
    const v = await render();
    await flush();
    expect(mockNavigation.setParams).toHaveBeenCalledWith({ e911: undefined });
    const sheet = v.byTestId('e911-sheet')?.textContent ?? '';
    expect(sheet).toContain('(512) 555-0100');
    expect(sheet).toContain('Front desk');
    expect(sheet).toContain('100 Main St, Suite 4');
    expect(sheet).toContain('Austin, TX 78701');
    expect(sheet).toContain('Validated');
    expect(sheet).toContain('To update your E911 address, contact your administrator or visit Quorvel.');
  });

  it('says when no E911 location is configured', async () => {
    signedIn([ACME]);
    mockParams = { e911: '1' };
    const v = await render();
    await flush();
    expect(v.byTestId('e911-sheet')?.textContent).toContain(
      'No E911 location configured for your account.Contact your administrator to set one up.',
    );
  });
});

describe('browser notifications', () => {
  const permission = { value: 'default' as NotificationPermission };
  let answer: (p: NotificationPermission) => void = () => undefined;
  beforeEach(() => {
    signedIn([ACME]);
    permission.value = 'default';
    (window as unknown as { Notification: unknown }).Notification = {
      get permission() {
        return permission.value;
      },
      // the browser's own prompt: answered when the test says
      requestPermission: jest.fn(() => new Promise<NotificationPermission>((r) => (answer = (p) => ((permission.value = p), r(p))))),
    };
  });
  afterEach(() => {
    delete (window as unknown as { Notification?: unknown }).Notification;
  });
  const row = () => document.querySelector<HTMLElement>('[data-testid="browser-notifications-row"]');

  it('outside the shell: the note under NOTIFICATIONS, and a row that asks the browser once and then shows its answer', async () => {
    const v = await render();
    expect(v.text()).toContain('BROWSER NOTIFICATIONS');
    expect(v.text()).toContain('In this browser, Orvik shows a notification when a call comes in while its tab is in the background.');
    expect(row()?.textContent).toBe('Browser NotificationsAllow');
    // a pressable row says what it asks for
    expect(row()?.getAttribute('aria-label')).toBe('Browser Notifications, Allow');
    await v.click(row()!);
    // a second press while the browser asks does nothing
    await v.click(row()!);
    const ask = (window as unknown as { Notification: { requestPermission: jest.Mock } }).Notification.requestPermission;
    expect(ask).toHaveBeenCalledTimes(1);
    await act(async () => answer('denied'));
    await flush();
    expect(row()?.textContent).toBe('Browser NotificationsBlocked');
    expect(v.text()).toContain("Notifications are blocked in this browser's site settings for Orvik.");
    await v.click(row()!);
    expect(ask).toHaveBeenCalledTimes(1);
  });

  it('follows a change made in the browser when the window comes back', async () => {
    const v = await render();
    permission.value = 'granted';
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(row()?.textContent).toBe('Browser NotificationsAllowed');
    expect(v.text()).not.toContain('site settings');
  });

  it('a browser without notifications says so, on a row that is not a control', async () => {
    delete (window as unknown as { Notification?: unknown }).Notification;
    await render();
    expect(row()?.textContent).toBe('Browser NotificationsNot available');
    expect(row()?.getAttribute('role')).toBeNull();
  });

  it('in the shell neither the section nor the note shows', async () => {
    const bridge = installFakeBridge({});
    try {
      const v = await render();
      expect(v.text()).not.toContain('BROWSER NOTIFICATIONS');
      expect(v.text()).not.toContain('In this browser');
      expect(v.text()).toContain('Push Notifications');
    } finally {
      bridge.remove();
    }
  });
});
