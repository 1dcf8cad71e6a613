// The web form of pull-to-refresh, as rules: a wheel or trackpad pull past the top of a list, and the
// reload shortcut pressed inside it. A pull counts only when its wheel gesture began at the top, so
// the momentum of a scroll that reaches the top does not refresh on its own.

/** How far past the top a pull goes before it refreshes (two notches of a wheel, a short swipe). */
export const PULL_THRESHOLD_PX = 80;
/** A pause between wheel events that ends one gesture. */
export const PULL_GESTURE_GAP_MS = 250;

export interface PullState {
  /** Distance pulled past the top in this gesture. */
  pull: number;
  /** Time of the gesture's last wheel event. */
  lastAt: number;
  /** The gesture began at the top and has not refreshed yet. */
  armed: boolean;
}

export const IDLE_PULL: PullState = Object.freeze({ pull: 0, lastAt: -Infinity, armed: false });

export interface WheelInput {
  deltaY: number;
  /** 0 pixels, 1 lines, 2 pages (WheelEvent.deltaMode). */
  deltaMode: number;
  timeStamp: number;
  /** The list stood at its top when the event arrived (before the browser scrolls it). */
  atTop: boolean;
}

const LINE_PX = 16;
const PAGE_PX = 800;

export function wheelPull(state: PullState, e: WheelInput): { state: PullState; refresh: boolean } {
  const dy = e.deltaY * (e.deltaMode === 1 ? LINE_PX : e.deltaMode === 2 ? PAGE_PX : 1);
  const newGesture = e.timeStamp - state.lastAt >= PULL_GESTURE_GAP_MS;
  const armed = (newGesture ? e.atTop : state.armed) && e.atTop && dy <= 0;
  if (!armed) return { state: { pull: 0, lastAt: e.timeStamp, armed: false }, refresh: false };
  const pull = (newGesture ? 0 : state.pull) - dy;
  if (pull >= PULL_THRESHOLD_PX) return { state: { pull: 0, lastAt: e.timeStamp, armed: false }, refresh: true };
  return { state: { pull, lastAt: e.timeStamp, armed: true }, refresh: false };
}

/** F5 or Ctrl/Cmd+R, also with Shift or Ctrl (the hard reload): what the web uses to reload. */
export function isReloadShortcut(e: { key: string; ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean }): boolean {
  if (e.altKey) return false;
  if (e.key === 'F5') return true;
  return (!!e.ctrlKey || !!e.metaKey) && (e.key === 'r' || e.key === 'R');
}
