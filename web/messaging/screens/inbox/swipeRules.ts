// How far a row's swipe goes and where it comes to rest.
/** The row moves at half the pointer's pace. */
export const SWIPE_FRICTION = 2;
/** A pointer that moved less than this sideways pressed the row; more, it dragged it. */
export const SWIPE_SLOP = 6;
/** A press held still (within this) for the long-press time is a long press. */
export const PRESS_SLOP = 10;

export type SwipeSettle = 'open' | 'closed';

/** The threshold to open: 60 with more than one button, else 40. */
export const swipeThreshold = (buttons: number) => (buttons > 1 ? 60 : 40);

/**
 * Where a row rests after a drag or a sideways scroll that left it at `now` (0 closed, down to
 * -width open): a closed row opens once moved past the threshold, an open one closes once moved
 * back by more than the threshold.
 */
export function swipeSettle(restedAt: number, now: number, threshold: number, width: number): SwipeSettle {
  if (restedAt === 0) return -now > threshold ? 'open' : 'closed';
  return now - restedAt > threshold || -now < Math.min(threshold, width) ? 'closed' : 'open';
}

/** The row's offset for a drag of `dx` begun with the row at `restedAt`. */
export const dragOffset = (restedAt: number, dx: number, width: number) => Math.min(0, Math.max(-width, restedAt + dx / SWIPE_FRICTION));
