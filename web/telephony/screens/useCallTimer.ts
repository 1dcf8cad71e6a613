import { useEffect, useRef, useState } from 'react';

const TICK_MS = 500;

export function formatCallDuration(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  const minutes = Math.floor(s / 60);
  const seconds = s % 60;
  return `${String(minutes).padStart(2, '0')}:${String(seconds).padStart(2, '0')}`;
}

// Counts whole seconds from the moment `active` turns true; keeps the last value when it
// turns false and restarts from zero on the next activation.
export function useCallTimer(active: boolean): string {
  const [seconds, setSeconds] = useState(0);
  const startedAt = useRef(0);
  useEffect(() => {
    if (!active) return undefined;
    startedAt.current = Date.now();
    setSeconds(0);
    const id = setInterval(() => {
      setSeconds(Math.max(0, Math.floor((Date.now() - startedAt.current) / 1000)));
    }, TICK_MS);
    return () => clearInterval(id);
  }, [active]);
  return formatCallDuration(seconds);
}
