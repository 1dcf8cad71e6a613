jest.mock('../desktop/platform', () => ({ isDesktopShell: jest.fn() }));
jest.mock('../desktop/shell', () => ({ invokeShell: jest.fn() }));

import { isDesktopShell } from '../desktop/platform';
import { invokeShell } from '../desktop/shell';
import { getDialHandlerStatus, makeOrvikDefaultForPhoneLinks, offersDefaultHandlerRow, openDefaultAppsSettings } from './dialHandler';

const inShell = (yes: boolean) => (isDesktopShell as jest.Mock).mockReturnValue(yes);
const answers = (v: unknown) =>
  (invokeShell as jest.Mock)
    .mockReset()
    .mockImplementation(async () => (v instanceof Error || typeof v === 'string' ? Promise.reject(v) : v));

describe('default phone-link handler bridge', () => {
  it('outside the shell answers null and false and calls nothing', async () => {
    inShell(false);
    answers({ platform: 'linux', isDefault: true });
    expect(await getDialHandlerStatus()).toBeNull();
    expect(await makeOrvikDefaultForPhoneLinks()).toBe(false);
    await expect(openDefaultAppsSettings()).resolves.toBeUndefined();
    expect(invokeShell).not.toHaveBeenCalled();
  });

  it.each([
    [{ platform: 'linux', isDefault: true }, { platform: 'linux', isDefault: true }, true],
    [{ platform: 'macos', isDefault: false }, { platform: 'macos', isDefault: false }, true],
    [{ platform: 'macos' }, { platform: 'macos', isDefault: null }, true],
    [{ platform: 'windows', isDefault: false }, { platform: 'windows', isDefault: false }, false],
    [{ platform: 'beos', isDefault: true }, null, false],
    [new Error('boom'), null, false],
  ])('status answer %j reads %j (row offered: %s)', async (answer, status, offered) => {
    inShell(true);
    answers(answer);
    expect(await getDialHandlerStatus()).toEqual(status);
    expect(offersDefaultHandlerRow(status as never)).toBe(offered);
  });

  it("makes the default only on an exact true, and raises the shell's text as an error", async () => {
    inShell(true);
    answers(true);
    expect(await makeOrvikDefaultForPhoneLinks()).toBe(true);
    answers(1);
    expect(await makeOrvikDefaultForPhoneLinks()).toBe(false);
    answers('LSSetDefaultHandlerForURLScheme(sip) failed: -54');
    await expect(makeOrvikDefaultForPhoneLinks()).rejects.toThrow('LSSetDefaultHandlerForURLScheme(sip) failed: -54');
    answers('unsupported');
    await expect(openDefaultAppsSettings()).rejects.toThrow('unsupported');
  });
});
