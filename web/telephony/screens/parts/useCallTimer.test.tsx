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
    const { result, rerender } = renderHook<string, { active: boolean }>(({ active }) => useCallTimer(active), {
      initialProps: { active: false },
    });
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

describe('the call timer across two calls', () => {
  const T0 = Date.parse('2026-01-01T00:00:00Z');
  beforeEach(() => jest.useFakeTimers({ now: T0 }));
  afterEach(() => jest.useRealTimers());

  // The in-call screen counts from the start of the call in front; the banner from the moment that call
  // came (back) to the user. Call A is up from 0 s; B is answered at 60 s (hold-and-answer), then swapped.
  type Step = { at: number; front: 'A' | 'B'; held?: boolean; screen: string; banner: string };
  const started = { A: T0, B: T0 + 60000 };
  it.each<[string, Step[]]>([
    [
      'hold-and-answer, then a swap back to the first call',
      [
        { at: 30, front: 'A', screen: '00:30', banner: '00:30' },
        { at: 90, front: 'B', screen: '00:30', banner: '00:00' },
        { at: 150, front: 'A', screen: '02:30', banner: '00:00' },
        { at: 160, front: 'A', screen: '02:40', banner: '00:10' },
      ],
    ],
    [
      'swapping back and forth',
      [
        { at: 70, front: 'B', screen: '00:10', banner: '00:00' },
        { at: 80, front: 'A', screen: '01:20', banner: '00:00' },
        { at: 95, front: 'B', screen: '00:35', banner: '00:00' },
        { at: 100, front: 'B', screen: '00:40', banner: '00:05' },
      ],
    ],
    [
      'the call in front on hold and resumed',
      [
        { at: 70, front: 'B', screen: '00:10', banner: '00:00' },
        { at: 80, front: 'B', held: true, screen: '00:20', banner: '00:10' },
        { at: 90, front: 'B', screen: '00:30', banner: '00:00' },
      ],
    ],
  ])('%s', (_name, steps) => {
    type P = { front: 'A' | 'B'; held: boolean };
    const screen = renderHook<string, P>(({ front }) => useCallTimer(true, { startedAt: started[front] }), {
      initialProps: { front: 'A', held: false },
    });
    const banner = renderHook<string, P>(({ front, held }) => useCallTimer(!held, { restartOn: started[front] }), {
      initialProps: { front: 'A', held: false },
    });
    let now = 0;
    for (const step of steps) {
      // the clock runs to the step's time, where the user swaps, holds or resumes (or does nothing)
      act(() => jest.advanceTimersByTime((step.at - now) * 1000));
      now = step.at;
      const props = { front: step.front, held: !!step.held };
      screen.rerender(props);
      banner.rerender(props);
      expect([screen.result.current, banner.result.current]).toEqual([step.screen, step.banner]);
    }
  });
});
