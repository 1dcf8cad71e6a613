// Layout breakpoints shared by the tab frame and the desktop window frame.
export const PHONE_VIEWPORT_PX = 480;
export const COMPACT_DESKTOP_PX = 768;
export const LARGE_DESKTOP_PX = 1200;
export const COLUMN_MAX_DEFAULT = 480;
export const COLUMN_MAX_LARGE = 560;
export const TABLET_MIN_SIDE_PX = 600;

export function columnMaxWidth(width: number): number {
  return width >= LARGE_DESKTOP_PX ? COLUMN_MAX_LARGE : COLUMN_MAX_DEFAULT;
}

export function isTabletViewport(width: number, height: number): boolean {
  return Math.min(width, height) >= TABLET_MIN_SIDE_PX;
}
