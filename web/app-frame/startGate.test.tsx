import { act, renderHook } from '@testing-library/react-native';

import { FONT_GATE_MS, PINNING_GATE_MS, useStartGate } from './startGate';

const never = () => new Promise<void>(() => undefined);
const settled = () => Promise.resolve();

it.each([
  ['fonts loaded, pinning settled', true, settled, 0, true],
  ['fonts never answer: opens at 2.5 s', false, settled, FONT_GATE_MS, true],
  ['fonts never answer: still shut just before 2.5 s', false, settled, FONT_GATE_MS - 1, false],
  ['pinning never settles: opens at 3 s', true, never, PINNING_GATE_MS, true],
  ['pinning never settles: shut at 2.9 s', true, never, PINNING_GATE_MS - 100, false],
  ['pinning fails: counts as settled', true, () => Promise.reject(new Error('x')), 0, true],
])('%s', async (_name, fonts, pinning, wait, open) => {
  jest.useFakeTimers();
  try {
    const { result, unmount } = renderHook(() => useStartGate(fonts, pinning));
    await act(async () => {
      await Promise.resolve();
      jest.advanceTimersByTime(wait);
    });
    expect(result.current).toBe(open);
    unmount();
  } finally {
    jest.useRealTimers();
  }
});
