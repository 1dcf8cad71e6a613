import React, { useEffect } from 'react';

jest.mock('../desktop/platform', () => ({ isDesktopShell: () => true }));
const mockUpdater = { check: jest.fn(), install: jest.fn() };
const mockProcess = { relaunch: jest.fn() };
jest.mock('../desktop/shell', () => ({ loadUpdaterApi: async () => mockUpdater, loadProcessApi: async () => mockProcess }));

import type { CallState } from '../telephony';
import { flush, renderDom } from '../ui/testing/testDom';
import { checkShellForUpdate, classifyUpdateCheckError, updateCheckFailureCopy, useRestartWhenIdle } from './updateCheck';

describe('manual update check', () => {
  it.each([
    [null, { status: 'none' }],
    [{ version: '1.6.0' }, { status: 'update', version: '1.6.0' }],
    [new Error('unsupported'), { status: 'error', kind: 'unknown', detail: 'unsupported' }],
    ['error sending request for url', { status: 'error', kind: 'offline', detail: 'error sending request for url' }],
  ])('shell answer %j gives %j', async (answer, result) => {
    mockUpdater.check.mockReset().mockImplementation(async () => {
      if (answer instanceof Error || typeof answer === 'string') throw answer;
      return answer;
    });
    expect(await checkShellForUpdate()).toEqual(result);
  });

  it('classifies by the navigator first, then by the text', () => {
    expect(classifyUpdateCheckError('unsupported', false)).toBe('offline');
    expect(classifyUpdateCheckError('os error 113', undefined)).toBe('offline');
    expect(classifyUpdateCheckError('signature mismatch', true)).toBe('unknown');
    expect(updateCheckFailureCopy('offline').title).toBe("Can't Reach Updates");
    expect(updateCheckFailureCopy('unknown').message).toMatch(/^Orvik couldn't check for updates\. If this keeps happening, download the latest version from https?:\/\/.+\.$/);
  });
});

describe('"Restart Now"', () => {
  let press: () => void = () => undefined;
  const apply = jest.fn(async () => undefined);
  const failed = jest.fn();
  function Probe({ callState }: { callState: CallState }) {
    const restart = useRestartWhenIdle(callState, apply, failed);
    useEffect(() => {
      press = restart;
    }, [restart]);
    return null;
  }

  beforeEach(() => apply.mockClear());

  it('restarts at once while idle', async () => {
    const view = await renderDom(<Probe callState="idle" />);
    press();
    await flush();
    expect(apply).toHaveBeenCalledTimes(1);
    view.unmount();
  });

  it('waits through a call and restarts once it is over', async () => {
    const view = await renderDom(<Probe callState="established" />);
    press();
    await flush();
    expect(apply).not.toHaveBeenCalled();
    await view.rerender(<Probe callState="terminating" />);
    expect(apply).not.toHaveBeenCalled();
    await view.rerender(<Probe callState="idle" />);
    await flush();
    expect(apply).toHaveBeenCalledTimes(1);
    // later idle renders do not restart again
    await view.rerender(<Probe callState="ringing" />);
    await view.rerender(<Probe callState="idle" />);
    expect(apply).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});
