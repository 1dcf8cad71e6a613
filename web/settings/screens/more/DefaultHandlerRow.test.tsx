import React from 'react';

jest.mock('lucide-react-native', () => new Proxy({}, { get: () => () => null }));
const mockStatus = jest.fn();
const mockMake = jest.fn();
jest.mock('../../dialHandler', () => ({
  ...jest.requireActual('../../dialHandler'),
  getDialHandlerStatus: () => mockStatus(),
  makeOrvikDefaultForPhoneLinks: () => mockMake(),
}));

import { DIALOG_HOST_ID } from '../../../ui/alerts';
import { flush, renderScreen } from '../../../ui/testing/testDom';
import { DefaultHandlerRow } from './DefaultHandlerRow';

const dialog = () => document.getElementById(DIALOG_HOST_ID)?.textContent ?? '';
const row = () => document.querySelector<HTMLElement>('[data-testid="default-handler-row"]');

afterEach(() => document.getElementById(DIALOG_HOST_ID)?.remove());

describe('default phone-link handler row', () => {
  it.each([
    ['linux', true],
    ['macos', true],
    ['windows', false],
  ])('on %s is offered: %s', async (platform, shown) => {
    mockStatus.mockResolvedValue({ platform, isDefault: false });
    const v = await renderScreen(<DefaultHandlerRow />);
    expect(!!row()).toBe(shown);
    v.unmount();
  });

  it('a failure says why and leaves the row as it was; a true answer shows "Default" and ignores presses', async () => {
    mockStatus.mockResolvedValue({ platform: 'linux', isDefault: false });
    mockMake.mockReset().mockRejectedValueOnce(new Error('LSSetDefaultHandlerForURLScheme(tel) failed: -2'));
    const v = await renderScreen(<DefaultHandlerRow />);
    await v.click(row());
    await flush();
    expect(dialog()).toContain('Could Not Set Default');
    expect(dialog()).toContain('Orvik could not be made the default for phone links.');
    expect(dialog()).toContain('LSSetDefaultHandlerForURLScheme(tel) failed: -2');
    expect(row()?.textContent).toBe('Make Orvik the default for phone links');

    mockMake.mockResolvedValueOnce(false);
    await v.click(row());
    await flush();
    expect(dialog()).toContain('Default Not Changed');
    expect(row()?.textContent).toBe('Make Orvik the default for phone links');

    mockMake.mockResolvedValueOnce(true);
    await v.click(row());
    await flush();
    expect(row()?.textContent).toBe('Make Orvik the default for phone linksDefault');
    expect(row()?.getAttribute('role')).not.toBe('button');
    expect(mockMake).toHaveBeenCalledTimes(3);
    v.unmount();
  });

  it('reads the status again when the window gains focus', async () => {
    mockStatus
      .mockReset()
      .mockResolvedValueOnce({ platform: 'linux', isDefault: false })
      .mockResolvedValueOnce({ platform: 'linux', isDefault: true });
    const v = await renderScreen(<DefaultHandlerRow />);
    expect(row()?.textContent).toBe('Make Orvik the default for phone links');
    window.dispatchEvent(new Event('focus'));
    await flush();
    expect(row()?.textContent).toBe('Make Orvik the default for phone linksDefault');
    v.unmount();
  });
});
