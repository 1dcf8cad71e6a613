import { act } from 'react';

import { renderScreen } from '../../ui/testing/testDom';
import { SendFaxScreen } from './SendFaxScreen';

// The web view's own flag and events, which the offline banner follows.
const net = { online: true };
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => net.online });
jest.mock('@react-native-community/netinfo', () => ({
  addEventListener: () => () => undefined,
  fetch: async () => ({ isConnected: true, type: 'wifi', details: null }),
}));
jest.mock('expo-router', () => ({ router: { back: jest.fn(), replace: jest.fn(), canGoBack: () => false } }));
jest.mock('../queries/fax', () => ({
  useFaxNumbers: () => ({ data: [{ number: '+14165550100', label: 'Main' }], isPending: false }),
  useSendFax: () => ({ mutateAsync: jest.fn(), isPending: false }),
}));

function network(online: boolean) {
  net.online = online;
  act(() => {
    window.dispatchEvent(new Event(online ? 'online' : 'offline'));
  });
}

it('shows the offline banner while the network is down', async () => {
  const r = await renderScreen(<SendFaxScreen />);
  expect(r.byTestId('offline-banner')).toBeNull();
  network(false);
  expect(r.byText('No internet connection')).not.toBeNull();
  network(true);
  expect(r.byTestId('offline-banner')).toBeNull();
  r.unmount();
});
