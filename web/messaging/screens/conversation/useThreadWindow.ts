// Which rows of a bottom-up thread are in the page: those on screen and a few screens either side,
// counted from the newest message (offset 0), with the rest standing as two spacers. Each row's
// height is taken once, when it is first drawn (from the resize observer, which reads no layout of
// its own), and kept by the row's key, so rows that scroll back in are not measured again and the
// work per frame does not grow with the thread. Rows never drawn count with the average height of
// those that were. The window itself is the list rule of ui/windowing, over offsets from the bottom.
// Exports: useThreadWindow, ThreadWindow.
import { startTransition, useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';

import { windowFor, type Range } from '../../../ui/windowing';

const nextFrame = (f: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(f) : (setTimeout(f, 16) as unknown as number);
const cancelFrame = (id: number) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

type Observed = HTMLElement & { __threadKey?: string };
export type ObserveRow = (node: HTMLElement | null, key: string) => () => void;

export interface ThreadWindow {
  /** The drawn rows, as indices into the chronological list: from `from` to `to`, both included. */
  from: number;
  to: number;
  /** The space of the older rows not drawn, and of the newer ones. */
  above: number;
  below: number;
  observe: ObserveRow;
  /** Where the reader is: px above the newest row's end, and the view's height. */
  moved: (fromBottom: number, viewport: number) => void;
}

export function useThreadWindow(keys: string[], o: { estimate: number; initial: number; batch: number; screens: number; bottomPad: number }): ThreadWindow {
  const heights = useRef(new Map<string, number>()).current;
  const measured = useRef({ total: 0, count: 0 }).current;
  const view = useRef({ fromBottom: 0, viewport: 0 }).current;
  const [heightsVersion, bumpHeights] = useReducer((v: number) => v + 1, 0);
  // r counts from the newest row: r = n - 1 - i
  const [range, setRange] = useState<Range>(() => ({ first: 0, last: Math.min(keys.length, o.initial) - 1 }));

  const n = keys.length;
  const offsets = useMemo(() => {
    const estimate = measured.count > 0 ? measured.total / measured.count : o.estimate;
    const out = new Float64Array(n + 1);
    for (let r = 0; r < n; r++) out[r + 1] = out[r] + (heights.get(keys[n - 1 - r]) ?? estimate);
    return out;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [keys, heightsVersion, o.estimate]);

  const latest = useRef({ offsets, range, o });
  latest.current = { offsets, range, o };
  const frame = useRef<number | null>(null);
  const filling = useRef(false);
  const update = useCallback(() => {
    frame.current = null;
    const { offsets: off, range: cur, o: opts } = latest.current;
    if (view.viewport <= 0) return; // not laid out (another screen above it): keep what is drawn
    const { range: next, done, urgent } = windowFor(off, cur, view.fromBottom - opts.bottomPad, view.viewport, opts.screens, opts.batch, filling.current);
    filling.current = !done;
    if (next.first === cur.first && next.last === cur.last) return;
    latest.current.range = next;
    // rows on screen that are not drawn are drawn at once; the rest of the window as a transition
    if (urgent) setRange(next);
    else startTransition(() => setRange(next));
  }, [view]);
  const schedule = useCallback(() => {
    if (frame.current === null) frame.current = nextFrame(update);
  }, [update]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelFrame(frame.current);
    },
    [],
  );
  useEffect(schedule, [offsets, schedule]);
  useEffect(() => {
    if (filling.current) schedule();
  }, [range, schedule]);

  const observer = useMemo(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    return new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const key = (entry.target as Observed).__threadKey;
        const size = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
        if (key === undefined || size <= 0) continue;
        const before = heights.get(key);
        if (before !== undefined && Math.abs(before - size) < 0.5) continue;
        if (before === undefined) {
          measured.count += 1;
          measured.total += size;
        } else measured.total += size - before;
        heights.set(key, size);
        changed = true;
      }
      // a new height moves only the spacers and the window's bounds: no hurry
      if (changed) startTransition(bumpHeights);
    });
  }, [heights, measured]);
  useEffect(() => () => observer?.disconnect(), [observer]);
  const observe = useCallback<ObserveRow>(
    (node, key) => {
      if (!node || !observer) return () => undefined;
      (node as Observed).__threadKey = key;
      observer.observe(node);
      return () => observer.unobserve(node);
    },
    [observer],
  );

  const moved = useCallback(
    (fromBottom: number, viewport: number) => {
      view.fromBottom = fromBottom;
      view.viewport = viewport;
      schedule();
    },
    [schedule, view],
  );

  const first = Math.max(0, Math.min(range.first, n - 1));
  const last = Math.min(range.last, n - 1);
  return {
    from: n - 1 - last,
    to: n - 1 - first,
    above: n ? offsets[n] - offsets[last + 1] : 0,
    below: n ? offsets[first] : 0,
    observe,
    moved,
  };
}
