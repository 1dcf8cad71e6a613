// Each history list refreshes from the web form of pull-to-refresh: the reload shortcut inside the
// list reads the list again (the gesture itself is ui/PullToRefresh's).
import { act } from 'react';

import { answerRequests, stand } from '../testing/servicesStandIn';
import { cleanup, renderWithClient, settle } from '../testing/render';
import FollowUpsScreen from './FollowUpsScreen';
import { FaxListScreen } from './FaxListScreen';
import RecentsScreen from './RecentsScreen';
import { VoicemailScreen } from './VoicemailScreen';

jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../services', () => require('../testing/servicesStandIn').services);
jest.mock('../../session/request', () => ({
  ...jest.requireActual('../../session/request'),
  request: (path: string, options?: unknown) => require('../testing/servicesStandIn').stand.request(path, options),
}));
jest.mock('../../session/SocketProvider', () => ({ useSocket: () => ({ socket: null, isConnected: false }) }));
jest.mock('../../telephony', () => ({ useMakeCallWithGuards: () => jest.fn() }));
jest.mock('expo-router', () => ({
  router: { push: jest.fn() },
  useRouter: () => ({ push: jest.fn() }),
  useFocusEffect: (cb: () => void) => jest.requireActual('react').useEffect(() => cb(), [cb]),
}));

const at = new Date(Date.now() - 60_000).toISOString();
const routes: [RegExp, unknown][] = [
  [
    /my\/cdrs\?limit=50$/,
    {
      data: { records: [{ id: 'c1', direction: 'inbound', billsec: 0, callDate: at, src: '+15125550145', dst: '1001' }], degraded: false },
    },
  ],
  [
    /voicemail\/(messages|sync)$/,
    { data: [{ id: 'v1', callerNumber: '+15125550145', durationSeconds: 9, recordedAt: at }], meta: { unreadCount: 0 } },
  ],
  [
    /fax\/list$/,
    { data: { records: [{ id: 'f1', direction: 'inbound', status: 'received', remoteNumber: '+15125550145', createdAt: at }] } },
  ],
  [/vorn\/limits$/, { data: { features: { aiNlp: true } } }],
  [
    /my\/follow-ups$/,
    {
      data: {
        rows: [
          { followUp: { id: 'fu1', text: 'Call back', done: false }, callUniqueid: 'c1', callCallee: '5125550123', callRecordedAt: at },
        ],
      },
    },
  ],
];

afterEach(cleanup);
beforeEach(() => {
  jest.clearAllMocks();
  stand.products = ['vorn'];
  answerRequests(routes);
});

it.each([
  ['recents', RecentsScreen, /my\/cdrs\?limit=50$/],
  ['voicemail (a sync)', VoicemailScreen, /voicemail\/sync$/],
  ['faxes', FaxListScreen, /fax\/list$/],
  ['follow-ups', FollowUpsScreen, /my\/follow-ups$/],
])('the %s list reads itself again on the reload shortcut', async (_what, Screen, path) => {
  const r = await renderWithClient(<Screen />);
  const asked = () => stand.request.mock.calls.filter(([p]) => path.test(p)).length;
  const before = asked();
  const list = r.byTestId('pull-to-refresh');
  expect(list).not.toBeNull();
  const key = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
  act(() => {
    list!.dispatchEvent(key);
  });
  await settle();
  expect(key.defaultPrevented).toBe(true);
  expect(asked()).toBe(before + 1);
});
