// Which rows a windowed list draws: pure rules over the rows' offsets (offsets[i] is row i's top,
// offsets[n] the bottom of the last row), the scroll position and the viewport's height.

export interface Range {
  first: number;
  last: number;
}

/** The row under y (clamped to the list); -1 for an empty list. */
export function rowAt(offsets: ArrayLike<number>, y: number): number {
  const n = offsets.length - 1;
  if (n <= 0) return -1;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The rows to draw next, and whether they are the whole window. The window is `screens` viewports
 * tall with the visible one in the middle. What is on screen is drawn at once; the rest of the window
 * fills by at most `batch` rows a step, on the side with less drawn first; rows beyond the window are
 * dropped. A window that is in place moves only once fewer than two of its three screens beyond the
 * visible ones are drawn on a side (or one screen too many), so a steady scroll changes the drawn rows
 * about once a screen; `filling` carries on a move that has begun. `urgent`: rows on screen were
 * not drawn (a jump, or a scroll faster than the window moved).
 */
export function windowFor(
  offsets: ArrayLike<number>,
  current: Range,
  top: number,
  viewport: number,
  screens: number,
  batch: number,
  filling = false,
): { range: Range; done: boolean; urgent: boolean } {
  const n = offsets.length - 1;
  if (n <= 0) return { range: { first: 0, last: -1 }, done: true, urgent: false };
  const bottom = top + viewport;
  const visFirst = rowAt(offsets, top);
  const visLast = rowAt(offsets, Math.max(top, bottom - 0.5));
  const reach = ((Math.max(1, screens) - 1) / 2) * viewport;
  const wantFirst = rowAt(offsets, top - reach);
  const wantLast = rowAt(offsets, bottom + reach - 0.5);
  const above = (first: number) => top - offsets[first];
  const below = (last: number) => offsets[last + 1] - bottom;

  const cur = { first: Math.max(0, Math.min(current.first, n - 1)), last: Math.min(current.last, n - 1) };
  const covers = cur.last >= cur.first && cur.first <= visFirst && cur.last >= visLast;
  if (covers && !filling) {
    const short =
      (cur.first > wantFirst && above(cur.first) < reach - viewport) || (cur.last < wantLast && below(cur.last) < reach - viewport);
    const excess = above(cur.first) > reach + viewport || below(cur.last) > reach + viewport;
    if (!short && !excess) return { range: cur, done: true, urgent: false };
  }
  // From what is drawn and on screen (only what is on screen after a jump), within the window.
  const overlaps = cur.last >= visFirst && cur.first <= visLast;
  let first = Math.max(overlaps ? Math.min(cur.first, visFirst) : visFirst, wantFirst);
  let last = Math.min(overlaps ? Math.max(cur.last, visLast) : visLast, wantLast);
  for (let budget = Math.max(1, batch); budget > 0 && (first > wantFirst || last < wantLast); budget--) {
    if (last < wantLast && (first <= wantFirst || below(last) <= above(first))) last += 1;
    else first -= 1;
  }
  return { range: { first, last }, done: first === wantFirst && last === wantLast, urgent: !covers };
}
