import React from 'react';

jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
jest.mock('@react-native-community/netinfo', () => ({ useNetInfo: () => ({ isConnected: true }), addEventListener: jest.fn() }));
const mockRouter = { replace: jest.fn(), back: jest.fn() };
jest.mock('expo-router', () => ({ useRouter: () => mockRouter }));
jest.mock('../AuthProvider', () => ({ useAuth: jest.fn() }));
jest.mock('../frame', () => ({ buildConfig: { serviceDomain: 'korvanet.test' } }));

import { useAuth } from '../AuthProvider';
import { renderScreen } from '../../ui/testing/testDom';
import { TRANSPORT_FAILURE_USER_MESSAGE, TransportFailure } from '../request';
import DeleteAccountScreen, { deleteConfirmed } from './DeleteAccountScreen';

const deleteAccount = jest.fn();
beforeEach(() => {
  deleteAccount.mockReset();
  mockRouter.replace.mockReset();
  (useAuth as jest.Mock).mockReturnValue({ deleteAccount });
});

it.each([
  [' delete ', false],
  [' DELETE ', true],
  ['DELETE!', false],
])('confirmation %p → %p', (text, ok) => {
  expect(deleteConfirmed(text)).toBe(ok);
});

it('deletes once confirmed and goes to sign-in; a refusal shows its text with the support address', async () => {
  deleteAccount.mockRejectedValueOnce(new Error('Cancel your subscription first')).mockResolvedValueOnce(undefined);
  const view = await renderScreen(<DeleteAccountScreen />);
  expect(view.isDisabled('Delete My Account')).toBe(true);
  await view.type('Type DELETE', ' DELETE ');
  expect(view.isDisabled('Delete My Account')).toBe(false);
  await view.press('Delete My Account');
  expect(view.text()).toContain('Cancel your subscription first support@korvanet.test');
  expect(mockRouter.replace).not.toHaveBeenCalled();
  await view.press('Delete My Account');
  expect(mockRouter.replace).toHaveBeenCalledWith('/(auth)/login');
  await view.unmount();
});

it('a failure without an answer shows the same text as sign-in, not the raw error', async () => {
  deleteAccount.mockRejectedValueOnce(
    new TransportFailure('TypeError: Failed to fetch @ POST /v2/portal/account/delete', new TypeError('Failed to fetch'), false, false),
  );
  const view = await renderScreen(<DeleteAccountScreen />);
  await view.type('Type DELETE', 'DELETE');
  await view.press('Delete My Account');
  expect(view.text()).toContain(TRANSPORT_FAILURE_USER_MESSAGE);
  expect(view.text()).not.toContain('Failed to fetch');
  await view.unmount();
});
