import React, { useEffect } from 'react';

import type { CallState } from '../telephony';
import { flush, renderDom } from '../ui/testing/testDom';
import { useRestartWhenIdle } from './updateCheck';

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
