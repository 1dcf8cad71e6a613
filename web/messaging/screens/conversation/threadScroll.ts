// Where the reader is in a conversation and what follows from it. The thread scrolls with its
// newest message at offset 0 (the bottom): the web view's scroller runs bottom-up, so an offset
// reads as the distance above the newest message and content added anywhere keeps a reader at the
// bottom there.
export const STICK_PX = 150;
export const NEWEST_BUTTON_PX = 200;
/** The top zone that asks for the older page: within 0.3 of the visible height. */
export const TOP_ZONE = 0.3;

export interface ScrollMetrics {
  /** The scroller's own offset: 0 at the newest message, negative above it. */
  offset: number;
  contentHeight: number;
  viewport: number;
}

export interface ThreadReading {
  fromBottom: number;
  fromTop: number;
  contentHeight: number;
  viewport: number;
}

export function readScroll(m: ScrollMetrics): ThreadReading {
  const range = Math.max(0, m.contentHeight - m.viewport);
  const fromBottom = Math.min(range, Math.max(0, -m.offset));
  return { fromBottom, fromTop: range - fromBottom, contentHeight: m.contentHeight, viewport: m.viewport };
}

export interface ThreadScrollState {
  stick: boolean;
  showNewest: boolean;
  askOlder: boolean;
}

/**
 * The state after a scroll report. Only the reader's own scrolling decides whether the newest
 * message is followed: a report whose content height differs from the previous one comes from the
 * content changing under the reader (a message, an image, a page, a font), and one made while the
 * list itself scrolls to the newest message (`following`) is the list's. Only a move upwards into
 * the top zone, in a list on screen, asks for the older page.
 */
export function afterScroll(
  previous: ThreadReading | null,
  now: ThreadReading,
  o: { stick: boolean; hasOlder: boolean; loadingOlder: boolean; following?: boolean },
): ThreadScrollState {
  const contentMoved = !!previous && previous.contentHeight !== now.contentHeight;
  // the scroll view repeats its last report when a scroll ends: the same place is no new move
  const stayed = !!previous && !contentMoved && previous.fromBottom === now.fromBottom;
  const stick = contentMoved || stayed || o.following ? o.stick : now.fromBottom < STICK_PX;
  // up is away from the newest message: rows drawn or measured above the view while it moves
  // change the content's height, not the distance from the bottom
  const movedUp = !!previous && now.fromBottom > previous.fromBottom;
  const askOlder = o.hasOlder && !o.loadingOlder && now.viewport > 0 && movedUp && now.fromTop <= TOP_ZONE * now.viewport;
  return { stick, showNewest: now.fromBottom > NEWEST_BUTTON_PX, askOlder };
}
