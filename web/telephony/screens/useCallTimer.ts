import { useEffect, useRef, useState } from 'react';

const TICK_MS = 500;

export function formatCallDuration(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  const minutes = Math.floor(s / 60);
  const seconds = s % 60;
  return `${String(minutes).padStart(2, '0')}:${String(seconds).padStart(2, '0')}`;
}

export interface CallTimerOptions {
  /** Count from this moment (ms since the epoch) instead of from the activation: the call's own start. */
  startedAt?: number | null;
  /** A change of this value (another call in front) restarts the count as an activation does. */
  restartOn?: unknown;
}

// Counts whole seconds from the moment `active` turns true (or from `startedAt`); keeps the last value
// when it turns false and restarts on the next activation.
export function useCallTimer(active: boolean, { startedAt, restartOn }: CallTimerOptions = {}): string {
  const [seconds, setSeconds] = useState(0);
  const base = useRef(0);
  useEffect(() => {
    if (!active) return undefined;
    base.current = typeof startedAt === 'number' ? startedAt : Date.now();
    const tick = () => setSeconds(Math.max(0, Math.floor((Date.now() - base.current) / 1000)));
    tick();
    const id = setInterval(tick, TICK_MS);
    return () => clearInterval(id);
  }, [active, startedAt, restartOn]);
  return formatCallDuration(seconds);
}
