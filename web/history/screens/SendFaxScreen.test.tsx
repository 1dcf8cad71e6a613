import { act } from 'react';

import { renderScreen } from '../../ui/testing/testDom';
import { SendFaxScreen } from './SendFaxScreen';

const mockNet = { listener: null as null | ((s: { isConnected: boolean }) => void) };
jest.mock('@react-native-community/netinfo', () => ({
  addEventListener: (l: (s: { isConnected: boolean }) => void) => {
    mockNet.listener = l;
    return () => undefined;
  },
}));
jest.mock('expo-router', () => ({ router: { back: jest.fn(), replace: jest.fn(), canGoBack: () => false } }));
jest.mock('../queries/fax', () => ({
  useFaxNumbers: () => ({ data: [{ number: '+14165550100', label: 'Main' }], isPending: false }),
  useSendFax: () => ({ mutateAsync: jest.fn(), isPending: false }),
}));

it('shows the offline banner while the network is down', async () => {
  const r = await renderScreen(<SendFaxScreen />);
  expect(r.byTestId('offline-banner')).toBeNull();
  act(() => mockNet.listener?.({ isConnected: false }));
  expect(r.byText('No internet connection')).not.toBeNull();
  act(() => mockNet.listener?.({ isConnected: true }));
  expect(r.byTestId('offline-banner')).toBeNull();
  r.unmount();
});
