import React, { act } from 'react';

import { __setUpdaterLoadersForTests } from '../desktop/autoUpdate';
import { installFakeBridge } from '../desktop/testBridge';
import { click, renderDom } from '../telephony/testing/screenSupport';
import type { CallState } from '../telephony/types';
import { DesktopAutoUpdate } from './DesktopAutoUpdate';

const mockSip = { callState: 'idle' as CallState };
jest.mock('../telephony', () => ({ useSipSelector: (select: (s: unknown) => unknown) => select(mockSip) }));

let bridge: ReturnType<typeof installFakeBridge>;
let mounted: Awaited<ReturnType<typeof renderDom>> | null = null;
const mount = async () => (mounted = await renderDom(<DesktopAutoUpdate />));
let calls: string[];
let installAnswer: () => unknown;

beforeEach(() => {
  jest.useFakeTimers();
  bridge = installFakeBridge();
  calls = [];
  installAnswer = () => undefined;
  mockSip.callState = 'idle';
  __setUpdaterLoadersForTests({
    updater: async () => ({
      check: async () => (calls.push('check'), { rid: 7, version: '1.6.0' }),
      download: async () => void calls.push('download'),
      install: async () => (calls.push('install'), installAnswer()),
    }),
    process: async () => ({ relaunch: async () => void calls.push('relaunch') }),
  });
});
afterEach(async () => {
  await mounted?.unmount();
  mounted = null;
  bridge.remove();
  jest.useRealTimers();
});

async function advance(ms: number) {
  await act(async () => {
    await jest.advanceTimersByTimeAsync(ms);
  });
}

const banner = (r: Awaited<ReturnType<typeof renderDom>>) => r.byTestId('desktop-update-banner')?.textContent ?? null;

test('a version found during a call waits for the call to end, then counts down and restarts', async () => {
  mockSip.callState = 'established';
  const r = await mount();
  await advance(60_000);
  expect(calls).toEqual(['check', 'download']);
  expect(banner(r)).toBeNull();

  mockSip.callState = 'idle';
  await r.rerender(<DesktopAutoUpdate />);
  expect(banner(r)).toBe('Updating Orvik to v1.6.0 — restarting in 15s…Restart now');
  await advance(5_000);
  expect(banner(r)).toContain('restarting in 10s');

  // A call in the middle stops the count; afterwards it starts from the top.
  mockSip.callState = 'ringing';
  await r.rerender(<DesktopAutoUpdate />);
  await advance(20_000);
  expect(banner(r)).toBeNull();
  mockSip.callState = 'idle';
  await r.rerender(<DesktopAutoUpdate />);
  expect(banner(r)).toContain('restarting in 15s');
  await advance(15_000);
  expect(calls).toEqual(['check', 'download', 'install', 'relaunch']);
});

test('"Restart now" applies at once; an install failure shows the failed strip until dismissed', async () => {
  installAnswer = () => Promise.reject(new Error('the update cannot be installed: Permission denied'));
  const r = await mount();
  await advance(0);
  await click(r.byLabel('Restart now')!);
  await advance(0);
  expect(calls).toEqual(['check', 'download', 'install']);
  expect(banner(r)).toMatch(/^Update to v1\.6\.0 failed — Orvik is still running the current version\./);
  await click(r.byLabel('Dismiss update failure')!);
  expect(banner(r)).toBeNull();

  // The window gaining focus checks again: the forgotten download is fetched anew.
  await act(async () => {
    window.dispatchEvent(new Event('focus'));
  });
  await advance(0);
  expect(calls).toEqual(['check', 'download', 'install', 'check', 'download']);
  expect(banner(r)).toContain('restarting in 15s');
});

test('outside the shell it checks nothing and shows nothing', async () => {
  bridge.remove();
  const r = await mount();
  await advance(CHECK_MS);
  expect(calls).toEqual([]);
  expect(banner(r)).toBeNull();
});

const CHECK_MS = 1_800_000;
