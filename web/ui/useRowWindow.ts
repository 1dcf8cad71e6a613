// The half a windowed list shares: each row's height, taken once when it is first drawn and kept by
// the row's key; the rows' offsets (rows never drawn count with the average height of those that
// were); and the drawn range, moved toward windowFor's answer once a frame. What is on screen and not
// drawn is drawn at once; the rest of the window as a transition, which yields to frames while it
// renders, the next step following its commit.
import { startTransition, useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';

import { windowFor, type Range } from './windowing';

const nextFrame = (f: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(f) : (setTimeout(f, 16) as unknown as number);
const cancelFrame = (id: number) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

/** Where the reader is, in the offsets' own direction, and the window's size. */
export interface RowPlace {
  top: number;
  viewport: number;
  screens: number;
  batch: number;
}

/**
 * `keys` in the offsets' order (row 0 at offset 0); `place` is read when the window moves, so it may
 * read refs the caller updates on scroll. `schedule` asks for a move next frame; `noteHeights` takes
 * the resize observer's sizes and answers whether one changed (the offsets follow in a transition).
 */
export function useRowWindow(keys: readonly string[], estimate: number, initial: number, place: () => RowPlace) {
  // Kept across renders and changed in place; heightsVersion tells the render a height changed.
  const heights = useRef(new Map<string, number>()).current;
  const measured = useRef({ total: 0, count: 0 }).current;
  const [heightsVersion, bumpHeights] = useReducer((v: number) => v + 1, 0);
  const [range, setRange] = useState<Range>(() => ({ first: 0, last: Math.min(keys.length, initial) - 1 }));

  const offsets = useMemo(() => {
    const each = measured.count > 0 ? measured.total / measured.count : estimate;
    const out = new Float64Array(keys.length + 1);
    for (let i = 0; i < keys.length; i++) out[i + 1] = out[i] + (heights.get(keys[i]) ?? each);
    return out;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- heights and measured change in place; heightsVersion says when
  }, [keys, heightsVersion, estimate]);

  const latest = useRef({ offsets, range, place });
  latest.current = { offsets, range, place };
  const frame = useRef<number | null>(null);
  const filling = useRef(false);
  const update = useCallback(() => {
    frame.current = null;
    const { offsets: off, range: cur, place: where } = latest.current;
    const p = where();
    if (p.viewport <= 0) return; // not laid out (a hidden tab, another screen above it): keep what is drawn
    const { range: next, done, urgent } = windowFor(off, cur, p.top, p.viewport, p.screens, p.batch, filling.current);
    filling.current = !done;
    if (next.first === cur.first && next.last === cur.last) return;
    latest.current.range = next;
    if (urgent) setRange(next);
    else startTransition(() => setRange(next));
  }, []);
  const schedule = useCallback(() => {
    if (frame.current === null) frame.current = nextFrame(update);
  }, [update]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelFrame(frame.current);
    },
    [],
  );
  // New data or new heights: the window may have to move; a window still filling goes on.
  useEffect(schedule, [offsets, schedule]);
  useEffect(() => {
    if (filling.current) schedule();
  }, [range, schedule]);

  const noteHeights = useCallback(
    (sizes: Iterable<readonly [string, number]>) => {
      let changed = false;
      for (const [key, size] of sizes) {
        if (size <= 0) continue;
        const before = heights.get(key);
        if (before !== undefined && Math.abs(before - size) < 0.5) continue;
        if (before === undefined) {
          measured.count += 1;
          measured.total += size;
        } else measured.total += size - before;
        heights.set(key, size);
        changed = true;
      }
      // A new height moves only what is off screen (spacers, the window's bounds): no hurry.
      if (changed) startTransition(bumpHeights);
      return changed;
    },
    [heights, measured],
  );

  return { range, offsets, schedule, noteHeights };
}
