import React from 'react';

// the icon set ships untranspiled ES modules; icons are irrelevant here
jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
jest.mock('../AuthProvider', () => ({ useAuth: jest.fn() }));
jest.mock('../frame', () => ({ useAppVersion: () => '1.5.32' }));
jest.mock('../request', () => ({
  authApi: { mfaSetupInit: jest.fn() },
  userFacingErrorMessage: (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback),
}));

import { useAuth } from '../AuthProvider';
import { authApi } from '../request';
import { isSignInHeld } from '../signInHold';
import { renderScreen } from '../../ui/testing/testDom';
import LoginScreen, { sanitizeCode, versionLine } from './LoginScreen';

const auth = {
  login: jest.fn(),
  verifyMfa: jest.fn(),
  completeMfaSetup: jest.fn(),
  provisionLogin: jest.fn(),
};

beforeEach(() => {
  Object.values(auth).forEach((f) => f.mockReset());
  (useAuth as jest.Mock).mockReturnValue(auth);
});
let view: Awaited<ReturnType<typeof renderScreen>>;
afterEach(async () => view?.unmount());

const press = (label: string) => view.press(label);
const type = (placeholder: string, value: string) => view.type(placeholder, value);
const shows = (text: string) => view.text().includes(text);

it.each([
  ['12 34-56', '123456'],
  ['1234567', '123456'],
  ['ab', ''],
])('a code field keeps digits only: %p → %p', (input, out) => {
  expect(sanitizeCode(input)).toBe(out);
});

it('shows the version line with the runtime and the embedded build', () => {
  expect(versionLine('1.5.32', undefined, null)).toBe('v1.5.32 (rt 0.0) · embedded');
  expect(versionLine('1.5.32', '54', 'abcdef0123')).toBe('v1.5.32 (rt 54) · abcdef01');
});

it('sends the e-mail trimmed and lower-cased and the password unchanged; a failure shows its text', async () => {
  auth.login.mockRejectedValueOnce(new Error('Invalid email or password'));
  view = await renderScreen(<LoginScreen />);
  await press('Sign in with email ›');
  await press('Sign In');
  expect(shows('Please enter your email and password.')).toBe(true);
  await type('you@yourcompany.com', '  Alice@ACME.test ');
  expect(shows('Please enter your email and password.')).toBe(false);
  await type('Your portal password', ' pass word ');
  await press('Sign In');
  expect(auth.login).toHaveBeenCalledWith('alice@acme.test', ' pass word ');
  expect(shows('Invalid email or password')).toBe(true);
});

it('walks the forced set-up and holds the tabs back until the codes are saved', async () => {
  auth.login.mockResolvedValue({ status: 'mfa_setup_required', tempToken: 't1' });
  (authApi.mfaSetupInit as jest.Mock).mockResolvedValue({ success: true, data: { secret: 'JBSWY3DPEHPK3PXP', qrCode: null } });
  auth.completeMfaSetup.mockImplementation(async () => {
    expect(isSignInHeld()).toBe(true);
    return ['aaaa-1111', 'bbbb-2222'];
  });
  view = await renderScreen(<LoginScreen />);
  await press('Sign in with email ›');
  await type('you@yourcompany.com', 'frank@acme.test');
  await type('Your portal password', 'pw');
  await press('Sign In');
  expect(shows('Set Up Two-Factor Authentication')).toBe(true);
  expect(shows('JBSWY3DPEHPK3PXP')).toBe(true);
  await press('Next');
  await type('000000', '2468');
  await press('Complete Setup');
  expect(shows('Please enter the 6-digit code from your authenticator app.')).toBe(true);
  await type('000000', '246-810');
  await press('Complete Setup');
  expect(auth.completeMfaSetup).toHaveBeenCalledWith('t1', 'JBSWY3DPEHPK3PXP', '246810');
  expect(shows('aaaa-1111')).toBe(true);
  expect(isSignInHeld()).toBe(true);
  // the frame re-mounts the screen once the session has a user: the codes stay
  await view.unmount();
  view = await renderScreen(<LoginScreen />);
  expect(shows('Save Your Backup Codes')).toBe(true);
  expect(shows('bbbb-2222')).toBe(true);
  await press("I've Saved These Codes");
  expect(isSignInHeld()).toBe(false);
});

it('a provisioning code that needs MFA leads to the challenge; a failed challenge keeps the step', async () => {
  auth.provisionLogin.mockResolvedValue({ status: 'mfa_required', tempToken: 't2' });
  auth.verifyMfa.mockRejectedValue(new Error('Invalid verification code'));
  view = await renderScreen(<LoginScreen />);
  await press('Enter Code Manually');
  await press('Continue');
  expect(shows('Please enter the provisioning code.')).toBe(true);
  await type('orvik:v1:...', '  orvik:v1:acme:erin:W5UC  ');
  await press('Continue');
  expect(auth.provisionLogin).toHaveBeenCalledWith('orvik:v1:acme:erin:W5UC');
  expect(shows('Two-Factor Authentication')).toBe(true);
  await type('000000', '111111');
  await press('Verify');
  expect(auth.verifyMfa).toHaveBeenCalledWith('t2', '111111');
  expect(shows('Invalid verification code')).toBe(true);
  await press('← Back');
  expect(shows('Sign in with email')).toBe(true);
});
