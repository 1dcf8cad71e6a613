// One run at a time for an action a person can press twice: the in-flight flag is set before the
// first await, so a second press while the first is running does nothing.
import { useCallback, useRef } from 'react';

export function useSingleFlight<A extends unknown[]>(action: (...args: A) => Promise<unknown> | unknown): (...args: A) => Promise<void> {
  const running = useRef(false);
  const latest = useRef(action);
  latest.current = action;
  return useCallback(async (...args: A) => {
    if (running.current) return;
    running.current = true;
    try {
      await latest.current(...args);
    } finally {
      running.current = false;
    }
  }, []);
}
