import React, { act } from 'react';
import { Pressable } from 'react-native';

import { renderScreen } from '../../ui/testing/testDom';
import { provisioningScanError, QRScanner, type QRScannerCamera } from './QRScanner';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../../ui/hooks', () => ({ ...jest.requireActual('../../ui/hooks'), openAppSettings: jest.fn() }));

it.each([
  ['orvik:v1:abc', null],
  ['ORVIK:v1:abc', 'Not a valid KORVANET provisioning code. Please scan the QR from Quorvel.'],
  ['https://quorvel.example/x', 'Not a valid KORVANET provisioning code. Please scan the QR from Quorvel.'],
])('scanned %p', (text, error) => expect(provisioningScanError(text)).toBe(error));

it('in the shell there is no camera: it says so and goes back on Cancel', async () => {
  const warn = jest.spyOn(console, 'warn').mockImplementation(() => undefined);
  const onClose = jest.fn();
  const r = await renderScreen(<QRScanner onCode={jest.fn()} onClose={onClose} />);
  expect(r.text()).toContain('QR scanner unavailable — sign in with email instead.');
  expect(warn).toHaveBeenCalledWith('[QRScanner] scanner unavailable:', 'no camera in the desktop shell');
  await r.press('Cancel');
  expect(onClose).toHaveBeenCalled();
  r.unmount();
});

it('with a camera: refuses other codes, verifies a provisioning code and offers a retry when it fails', async () => {
  let scan: (text: string) => void = () => undefined;
  const View = ({ onScan }: { onScan: (t: string) => void }) => {
    scan = onScan;
    return <Pressable accessibilityRole="button" />;
  };
  const camera: QRScannerCamera = { requestPermission: async () => true, open: async () => ({ View }) };
  const onCode = jest.fn(async () => {
    throw new Error('Code expired');
  });
  const r = await renderScreen(<QRScanner onCode={onCode} onClose={jest.fn()} camera={camera} />);
  await act(async () => scan('hello'));
  expect(r.text()).toContain('Not a valid KORVANET provisioning code.');
  await act(async () => scan('orvik:v1:abc'));
  expect(onCode).toHaveBeenCalledWith('orvik:v1:abc');
  expect(r.text()).toContain('Code expired');
  await r.press('Try again');
  expect(r.text()).toContain('Scan the QR code from Quorvel');
  r.unmount();
});

it('without camera permission it asks for it', async () => {
  const camera: QRScannerCamera = { requestPermission: async () => false, open: async () => ({ unavailable: 'x' }) };
  const r = await renderScreen(<QRScanner onCode={jest.fn()} onClose={jest.fn()} camera={camera} />);
  expect(r.text()).toContain('Camera Access Required');
  expect(r.text()).toContain('KORVANET Orvik needs camera access to scan provisioning QR codes.');
  r.unmount();
});
