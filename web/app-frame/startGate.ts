// The start gate: nothing renders until the fonts have settled (loaded, failed or 2.5 s) and TLS
// pinning has settled (its promise or 3 s).
import { useEffect, useState } from 'react';

export const FONT_GATE_MS = 2500;
export const PINNING_GATE_MS = 3000;

let reactMounted = false;
export function markReactMounted(): void {
  reactMounted = true;
}
export const isReactMounted = (): boolean => reactMounted;

export function useStartGate(fontsSettled: boolean, pinning: () => Promise<unknown>): boolean {
  const [fontTimedOut, setFontTimedOut] = useState(false);
  const [pinningSettled, setPinningSettled] = useState(false);
  useEffect(() => {
    let alive = true;
    const fontTimer = setTimeout(() => alive && setFontTimedOut(true), FONT_GATE_MS);
    const pinTimer = setTimeout(() => alive && setPinningSettled(true), PINNING_GATE_MS);
    let p: Promise<unknown>;
    try {
      p = pinning();
    } catch (e) {
      p = Promise.reject(e);
    }
    p.then(
      () => alive && setPinningSettled(true),
      () => alive && setPinningSettled(true),
    );
    return () => {
      alive = false;
      clearTimeout(fontTimer);
      clearTimeout(pinTimer);
    };
  }, [pinning]);
  return (fontsSettled || fontTimedOut) && pinningSettled;
}
