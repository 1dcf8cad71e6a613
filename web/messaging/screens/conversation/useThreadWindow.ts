// Which rows of a bottom-up thread are in the page: those on screen and a few screens either side,
// counted from the newest message (offset 0), with the rest standing as two spacers. Each row's
// height is taken once, when it is first drawn (from the resize observer, which reads no layout of
// its own), and kept by the row's key, so rows that scroll back in are not measured again and the
// work per frame does not grow with the thread. Rows never drawn count with the average height of
// those that were. The window itself is ui's row window, over offsets from the bottom.
import { useCallback, useEffect, useMemo, useRef } from 'react';

import { useRowWindow } from '../../../ui/useRowWindow';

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

export function useThreadWindow(
  keys: string[],
  o: { estimate: number; initial: number; batch: number; screens: number; bottomPad: number },
): ThreadWindow {
  const view = useRef({ fromBottom: 0, viewport: 0 }).current;
  const n = keys.length;
  // the window counts from the newest row: r = n - 1 - i
  const fromNewest = useMemo(() => [...keys].reverse(), [keys]);
  const { range, offsets, schedule, noteHeights } = useRowWindow(fromNewest, o.estimate, o.initial, () => ({
    top: view.fromBottom - o.bottomPad,
    viewport: view.viewport,
    screens: o.screens,
    batch: o.batch,
  }));

  const observer = useMemo(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    return new ResizeObserver((entries) => {
      const rows: [string, number][] = [];
      for (const entry of entries) {
        const key = (entry.target as Observed).__threadKey;
        if (key !== undefined) rows.push([key, entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height]);
      }
      noteHeights(rows);
    });
  }, [noteHeights]);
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
