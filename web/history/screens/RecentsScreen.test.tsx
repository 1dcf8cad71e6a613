import AsyncStorage from '@react-native-async-storage/async-storage';
import React from 'react';

import { useMissedCallsUnread } from '../queries/missedCalls';
import { TransportFailure } from '../../session/request';
import { answerRequests, apiError, stand } from '../testing/servicesStandIn';
import { cleanup, renderWithClient, settle } from '../testing/render';
import RecentsScreen, { DEGRADED_NOTICE } from './RecentsScreen';

jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../services', () => require('../testing/servicesStandIn').services);
const mockRouter = { push: jest.fn() };
jest.mock('expo-router', () => ({
  useRouter: () => mockRouter,
  useFocusEffect: (cb: () => void) => {
    const { useEffect: effect } = jest.requireActual('react');
    effect(() => cb(), [cb]);
  },
}));

const minutesAgo = (m: number) => new Date(Date.now() - m * 60_000).toISOString();
const RECORDS = [
  { id: 'c1', direction: 'inbound', billsec: 0, callDate: minutesAgo(5), src: '+15125550145', dst: '1001', remoteParty: '+15125550145' },
  {
    id: 'c2',
    direction: 'inbound',
    billsec: 185,
    callDate: minutesAgo(50),
    src: '+15125550123',
    dst: '1001',
    remoteParty: '+15125550123',
    recordingPath: 'r.wav',
    callerNameResolved: 'Maria Lopez',
    callerGeo: { city: 'Austin', region: 'TX', lineType: 'mobile' },
  },
  {
    id: 'c3',
    direction: 'outbound',
    billsec: 42,
    callDate: minutesAgo(90),
    src: '1001',
    dst: '1002',
    remoteParty: '1002',
    isInternal: true,
  },
  { id: 7, direction: 'inbound', billsec: 0, callDate: minutesAgo(1) },
  'garbage',
  { id: 'c4', direction: 'inbound', billsec: '12', callDate: minutesAgo(1) },
];

function Badge() {
  const { count } = useMissedCallsUnread();
  return <div data-testid="badge">{count}</div>;
}

beforeEach(async () => {
  jest.clearAllMocks();
  await AsyncStorage.clear();
  stand.user = { id: 'usr_alice', organizationId: 'org_acme' };
  stand.products = ['vorn'];
});

afterEach(cleanup);

const rows = (r: { container: HTMLElement }) =>
  [...r.container.querySelectorAll('[data-testid^="recent-"]')].map((el) => el.getAttribute('aria-label'));

describe('recents screen', () => {
  it('lists readable records with their kinds, skipping malformed ones, and filters by search', async () => {
    answerRequests([[/my\/cdrs\?limit=50$/, { data: { records: RECORDS, degraded: false } }]]);
    const r = await renderWithClient(<RecentsScreen />);
    expect(stand.request).toHaveBeenCalledWith('/v2/portal/vorn/my/cdrs?limit=50', undefined);
    expect(rows(r)).toEqual([
      'Missed call +1 (512) 555-0145, 5 min. ago',
      'Inbound call Maria Lopez, Austin, TX, Mobile, 50 min. ago, 3m 5s, recorded',
      'Outbound call Bob Baker, 1 hr. ago, 42s',
    ]);
    await r.type('Search calls…', 'austin');
    expect(rows(r)).toHaveLength(1);
    await r.type('Search calls…', '   ');
    expect(rows(r)).toHaveLength(3);
    await r.type('Search calls…', ' zzz ');
    expect(r.text()).toContain('No calls match "zzz".');
    await r.type('Search calls…', '');
    await r.click(r.byTestId('recent-c2'));
    expect(mockRouter.push).toHaveBeenCalledWith('/calls/c2');
  });

  it.each([
    ['a server error', () => Promise.reject(apiError(503)), "Couldn't load recent calls", 'Check your connection and try again.'],
    [
      'a refusal',
      () => Promise.reject(apiError(403, 'CDR_ACCESS_DENIED')),
      "Couldn't load recent calls",
      'Check your connection and try again.',
    ],
    [
      'no answer (offline or timed out)',
      () => Promise.reject(new TransportFailure('TypeError: Failed to fetch @ GET /v2/portal/vorn/my/cdrs', null, true, false)),
      "Couldn't load recent calls",
      'Check your connection and try again.',
    ],
    [
      'a degraded empty answer',
      { data: { records: [], degraded: true } },
      'Call history temporarily unavailable',
      "We can't reach your phone system right now.",
    ],
    ['an empty answer', { data: { records: [] } }, 'No Recent Calls', 'Calls from all your devices will appear here.'],
  ])('shows its state for %s', async (_n, answer, title, body) => {
    answerRequests([[/my\/cdrs/, answer]]);
    const r = await renderWithClient(<RecentsScreen />);
    expect(r.text()).toContain(title);
    expect(r.text()).toContain(body);
  });

  it('retries a failed read and shows the cached-history notice for a degraded list', async () => {
    let fail = true;
    answerRequests([
      [/my\/cdrs/, () => (fail ? Promise.reject(apiError(500)) : { data: { records: RECORDS.slice(0, 1), degraded: true } })],
    ]);
    const r = await renderWithClient(<RecentsScreen />);
    fail = false;
    await r.press('Try again');
    await settle();
    expect(rows(r)).toHaveLength(1);
    expect(r.text()).toContain(DEGRADED_NOTICE);
  });

  it('counts unseen missed calls against the stored watermark and clears them when the list gains focus', async () => {
    await AsyncStorage.setItem('@orvik/missed-calls-seen-at:usr_alice:org_acme', minutesAgo(30));
    const missed = (id: string, m: number) => ({ id, direction: 'inbound', billsec: 0, callDate: minutesAgo(m), src: '1', dst: '2' });
    let records = [missed('a', 10), missed('b', 20), missed('c', 40)];
    answerRequests([[/my\/cdrs/, () => ({ data: { records } })]]);
    const badge = await renderWithClient(<Badge />);
    expect(badge.byTestId('badge')?.textContent).toBe('2');

    await renderWithClient(<RecentsScreen />, badge.client);
    expect(badge.byTestId('badge')?.textContent).toBe('0');
    expect(Date.parse((await AsyncStorage.getItem('@orvik/missed-calls-seen-at:usr_alice:org_acme'))!)).toBeGreaterThan(Date.now() - 5000);

    records = [{ ...missed('d', 0), callDate: new Date(Date.now() + 1000).toISOString() }, ...records];
    await badge.client.invalidateQueries({ queryKey: ['my-cdrs'] });
    await settle();
    expect(badge.byTestId('badge')?.textContent).toBe('1');
  });

  it('reads no history without the telephony product', async () => {
    stand.products = [];
    const badge = await renderWithClient(<Badge />);
    expect(badge.byTestId('badge')?.textContent).toBe('0');
    expect(stand.request).not.toHaveBeenCalled();
  });
});
