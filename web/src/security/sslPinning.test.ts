import crypto from 'crypto';
import fs from 'fs';

import { addBreadcrumb } from '../telemetry/breadcrumbs';
import {
  awaitPinningInit,
  buildPinningOptions,
  getPinningState,
  initSslPinning,
  isPinningActive,
  PIN_ISRG_ROOT_X1,
  PIN_ISRG_ROOT_X2,
  PIN_SET,
  PINNED_HOSTS,
  resetSslPinningForTests,
  startSslPinningAtEntry,
  validatePinSet,
} from './sslPinning';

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

describe('pin set', () => {
  const [a, b] = PIN_SET;

  it.each([
    ['the shipped set', PIN_SET, []],
    ['one well-formed pin', [a], ['pin set must contain at least 2 pins (found 1)']],
    ['a repeated pin', [a, b, a], [`duplicate pin: "${a}"`]],
    ['a pin without its padding', [a, a.slice(0, 43)], [`pin is not a valid base64 SHA-256 SPKI hash: "${a.slice(0, 43)}"`]],
    ['a pin of URL-safe base64', [a, `-${b.slice(1)}`], [`pin is not a valid base64 SHA-256 SPKI hash: "-${b.slice(1)}"`]],
  ])('%s', (_what, pins, problems) => {
    expect(validatePinSet(pins)).toEqual(problems);
  });

  it('holds twelve distinct pins, and the ISRG roots match the roots this system trusts', () => {
    expect(new Set(PIN_SET).size).toBe(12);
    for (const [file, pin] of [
      ['/etc/ssl/certs/ISRG_Root_X1.pem', PIN_ISRG_ROOT_X1],
      ['/etc/ssl/certs/ISRG_Root_X2.pem', PIN_ISRG_ROOT_X2],
    ]) {
      if (!fs.existsSync(file)) continue;
      const spki = new crypto.X509Certificate(fs.readFileSync(file)).publicKey.export({ type: 'spki', format: 'der' });
      expect(crypto.createHash('sha256').update(spki).digest('base64')).toBe(pin);
    }
  });

  it('pins the API host and both SIP edges, each to its own copy of the set', () => {
    expect(PINNED_HOSTS).toEqual(['api.korvanet.localhost', 'sip.korvanet.localhost', 'sip2.korvanet.localhost']);
    const options = buildPinningOptions();
    expect(Object.keys(options)).toEqual(PINNED_HOSTS);
    expect(options['sip.korvanet.localhost']).toEqual({
      includeSubdomains: false,
      publicKeyHashes: [...PIN_SET],
      expirationDate: '2027-12-31',
    });
    options['sip.korvanet.localhost'].publicKeyHashes.pop();
    expect(buildPinningOptions()['sip.korvanet.localhost'].publicKeyHashes).toHaveLength(12);
  });
});
