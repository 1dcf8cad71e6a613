// A callback whose identity never changes and that always runs the latest function given: list rows
// take it as a prop and stay memoised while the screen re-renders.
import { useCallback, useRef } from 'react';

export function useStableCallback<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  const latest = useRef(fn);
  latest.current = fn;
  return useCallback((...args: A) => latest.current(...args), []);
}
