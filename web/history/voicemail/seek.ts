// Seek-bar arithmetic: where a touch lands, how much of the track is filled, keyboard steps.
export const SEEK_STEP_MS = 5000;

export function seekPositionFromX(x: number, width: number, duration: number): number {
  if (!(width > 0) || !(duration > 0)) return 0;
  return Math.round(Math.min(1, Math.max(0, x / width)) * duration);
}

export function seekFill(position: number, duration: number): number {
  if (!(duration > 0)) return 0;
  return Math.min(1, Math.max(0, position / duration));
}

export const seekStep = (position: number, duration: number, direction: 1 | -1): number =>
  Math.min(Math.max(0, duration), Math.max(0, position + direction * SEEK_STEP_MS));
