// Limits of the fax viewer and the scale a page is drawn at.
export const MAX_RENDER_DPR = 2;
export const MAX_CANVAS_PIXELS = 16777216;
export const MAX_RENDER_PAGES = 50;
export const RESIZE_DEBOUNCE_MS = 150;
export const MIN_WIDTH_CHANGE_PX = 16;
export const PAGE_PADDING_PX = 12;

/** Scale for a page of w × h (at scale 1) shown `cssWidth` wide: sharp at the dpr, never over the pixel cap. */
export function renderScale(pageWidth: number, pageHeight: number, cssWidth: number, dpr: number): number {
  if (!(pageWidth > 0) || !(pageHeight > 0) || !(cssWidth > 0)) return 0;
  return Math.min((cssWidth / pageWidth) * dpr, Math.sqrt(MAX_CANVAS_PIXELS / (pageWidth * pageHeight)));
}

export const renderDpr = (windowRatio: number | undefined): number =>
  Math.min(windowRatio && windowRatio > 0 ? windowRatio : 1, MAX_RENDER_DPR);

/** The width the viewer keeps: replaced only when unset or off by at least 16 px. */
export const nextMeasuredWidth = (current: number, measured: number): number =>
  current <= 0 || Math.abs(measured - current) >= MIN_WIDTH_CHANGE_PX ? measured : current;

/** Canvas pixel size and CSS size of a page. */
export function canvasGeometry(w: number, h: number, scale: number, cssWidth: number) {
  return {
    width: Math.max(1, Math.floor(w * scale)),
    height: Math.max(1, Math.floor(h * scale)),
    cssWidth,
    cssHeight: Math.round((cssWidth * h) / w),
  };
}

export const pageLabel = (n: number, count: number): string => `Fax page ${n} of ${count}`;

export const FIRST_PAGES_NOTICE = `Showing the first ${MAX_RENDER_PAGES} pages. Open the PDF to see the rest.`;
export const VIEWER_ERROR_TEXT = 'This fax could not be displayed here. Open the PDF to view it.';
