import * as Sentry from '@sentry/react-native';

import {
  __resetUpdateCheckReportingForTests,
  __setUpdaterLoadersForTests,
  applyDownloadedUpdate,
  checkAndDownloadUpdate,
  classifyUpdateCheckError,
  hasDownloadedUpdate,
  updateCheckFailureCopy,
} from './autoUpdate';
import { installFakeBridge } from './testBridge';

jest.mock('@sentry/react-native', () => ({
  ...jest.requireActual('@sentry/react-native'),
  addBreadcrumb: jest.fn(),
  captureException: jest.fn(),
}));

function fakeShell(answers: { check?: () => unknown; download?: () => unknown; install?: () => unknown; relaunch?: () => unknown } = {}) {
  const calls: string[] = [];
  const updater = {
    check: jest.fn(async () => (calls.push('check'), answers.check ? answers.check() : { rid: 1, version: '1.6.0' })),
    download: jest.fn(async (a: Record<string, unknown>) => (calls.push(`download:${a.rid}`), answers.download?.())),
    install: jest.fn(async (a: Record<string, unknown>) => (calls.push(`install:${a.rid}`), answers.install?.())),
  };
  const process = { relaunch: jest.fn(async () => (calls.push('relaunch'), answers.relaunch?.())) };
  __setUpdaterLoadersForTests({ updater: async () => updater, process: async () => process });
  return { calls, updater };
}

let bridge: ReturnType<typeof installFakeBridge>;
beforeEach(() => {
  bridge = installFakeBridge();
  __resetUpdateCheckReportingForTests();
  jest.clearAllMocks();
});
afterEach(() => bridge.remove());

test.each([
  ['error sending request: Connection refused', undefined, 'offline'],
  ['Host download.example not found (dns)', undefined, 'offline'],
  ['os error 113', undefined, 'offline'],
  ['the update host answered 503', undefined, 'unknown'],
  ['the update host answered 503', false, 'offline'],
  ["the update's signature is invalid: the signature is by another key", true, 'unknown'],
  ['Operation CANCELED', true, 'offline'],
] as const)('%s (online %s) is %s', (text, online, kind) => {
  expect(classifyUpdateCheckError(new Error(text), online)).toBe(kind);
});

test('a version is downloaded once, by whichever check finds it first', async () => {
  const { calls } = fakeShell();
  expect(await checkAndDownloadUpdate()).toEqual({ status: 'update', version: '1.6.0' });
  expect(await checkAndDownloadUpdate()).toEqual({ status: 'update', version: '1.6.0' });
  expect(calls).toEqual(['check', 'download:1', 'check']);
  expect(hasDownloadedUpdate()).toBe(true);
});

test('no update, and outside the shell nothing is asked', async () => {
  const { calls } = fakeShell({ check: () => null });
  expect(await checkAndDownloadUpdate()).toEqual({ status: 'none' });
  bridge.remove();
  expect(await checkAndDownloadUpdate()).toEqual({ status: 'none' });
  expect(await applyDownloadedUpdate()).toBe('failed');
  expect(calls).toEqual(['check']);
});

test('failures are classified; offline ones and repeats are not reported', async () => {
  fakeShell({ check: () => Promise.reject(new Error('error sending request: timed out')) });
  expect(await checkAndDownloadUpdate()).toEqual({ status: 'error', kind: 'offline', detail: 'error sending request: timed out' });
  expect(Sentry.captureException).not.toHaveBeenCalled();

  fakeShell({ check: () => Promise.reject('the update manifest is not JSON') });
  for (let i = 0; i < 2; i++) {
    expect(await checkAndDownloadUpdate()).toEqual({ status: 'error', kind: 'unknown', detail: 'the update manifest is not JSON' });
  }
  expect(Sentry.captureException).toHaveBeenCalledTimes(1);
  expect((Sentry.captureException as jest.Mock).mock.calls[0][1]).toMatchObject({
    tags: { feature: 'desktop-update-check', updateErrorKind: 'unknown' },
    fingerprint: ['desktop-update-check', 'unknown', '{{ default }}'],
  });
});

test('an install failure forgets the download; a relaunch failure waits for a restart', async () => {
  const installs = [() => Promise.reject(new Error('the update cannot be installed: read-only')), () => undefined];
  const { calls } = fakeShell({
    install: () => installs.shift()!(),
    relaunch: () => Promise.reject(new Error('failed to relaunch the program')),
  });
  await checkAndDownloadUpdate();
  expect(await applyDownloadedUpdate()).toBe('failed');
  expect(hasDownloadedUpdate()).toBe(false);
  await checkAndDownloadUpdate();
  expect(await applyDownloadedUpdate()).toBe('awaiting-restart');
  expect(calls).toEqual(['check', 'download:1', 'install:1', 'check', 'download:1', 'install:1', 'relaunch']);
});

test('the failure texts name the public web site', () => {
  expect(updateCheckFailureCopy('offline').title).toBe("Can't Reach Updates");
  expect(updateCheckFailureCopy('unknown').message).toMatch(
    /^Orvik couldn't check for updates\. If this keeps happening, download the latest version from https:\/\/.+\.$/,
  );
});
