import { addBreadcrumb } from '../telemetry/breadcrumbs';
import { awaitPinningInit, getPinningState, initSslPinning, isPinningActive, resetSslPinningForTests, startSslPinningAtEntry } from './sslPinning';

jest.mock('../telemetry/breadcrumbs', () => ({ addBreadcrumb: jest.fn(), reportError: jest.fn() }));

beforeEach(() => resetSslPinningForTests());

it('settles as not applicable at once, with one shared start promise', async () => {
  expect(getPinningState()).toBe('idle');
  const p = initSslPinning();
  expect(initSslPinning()).toBe(p);
  expect(getPinningState()).toBe('pending');
  await p;
  expect(getPinningState()).toBe('not-applicable');
  expect(isPinningActive()).toBe(false);
});

it('waiting for pinning here leaves no fail-open breadcrumb and never fails', async () => {
  expect(() => startSslPinningAtEntry()).not.toThrow();
  await expect(awaitPinningInit('api')).resolves.toBeUndefined();
  expect(addBreadcrumb).not.toHaveBeenCalled();
});
