import { sipUserAgentString } from './useSipRegistration';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('./frame', () => ({
  buildConfig: { version: '1.5.32' },
  describeSipPlatform: () => 'Linux; desktop',
  configuredRuntimeVersion: jest.requireActual('../src/config/runtimeVersion').configuredRuntimeVersion,
}));

it("the user agent carries the build configuration's version and runtime version", () => {
  expect(require('../app.json').expo.runtimeVersion).toBe('1.2');
  expect(sipUserAgentString()).toBe('korvanet-orvik/1.5.32 rt1.2 (Linux; desktop)');
});
