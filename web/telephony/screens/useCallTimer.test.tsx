import { act, renderHook } from '@testing-library/react-native';
import { formatCallDuration, useCallTimer } from './useCallTimer';

it.each([
  [0, '00:00'],
  [-3, '00:00'],
  [59.9, '00:59'],
  [61, '01:01'],
  [3665, '61:05'],
  [6000, '100:00'],
])('formatCallDuration(%p) → %p', (s, out) => expect(formatCallDuration(s)).toBe(out));

describe('useCallTimer', () => {
  beforeEach(() => jest.useFakeTimers({ now: new Date('2026-01-01T00:00:00Z') }));
  afterEach(() => jest.useRealTimers());

  it('counts while active, keeps the last value when stopped and restarts from zero', () => {
    const { result, rerender } = renderHook<string, { active: boolean }>(({ active }) => useCallTimer(active), { initialProps: { active: false } });
    expect(result.current).toBe('00:00');
    rerender({ active: true });
    act(() => jest.advanceTimersByTime(3665 * 1000));
    expect(result.current).toBe('61:05');
    rerender({ active: false });
    act(() => jest.advanceTimersByTime(10000));
    expect(result.current).toBe('61:05');
    rerender({ active: true });
    expect(result.current).toBe('00:00');
    act(() => jest.advanceTimersByTime(2500));
    expect(result.current).toBe('00:02');
  });
});
