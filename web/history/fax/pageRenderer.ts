// Draws a document's pages into canvases, one page at a time, under the viewer's limits. A run
// stops at its next step once cancelled, and the page render in progress is cancelled with it.
import type { PdfDocument, PdfRenderTask } from './pdfjs';
import { canvasGeometry, MAX_RENDER_PAGES, pageLabel, PAGE_PADDING_PX, renderDpr, renderScale } from './render';

export interface RenderRun {
  cancel: () => void;
  done: Promise<'ready' | 'error' | 'cancelled'>;
}

function pageCanvas(n: number, count: number, geometry: ReturnType<typeof canvasGeometry>): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = geometry.width;
  canvas.height = geometry.height;
  Object.assign(canvas.style, {
    display: 'block',
    margin: `0 auto ${PAGE_PADDING_PX}px`,
    width: `${geometry.cssWidth}px`,
    height: `${geometry.cssHeight}px`,
    background: '#FFFFFF',
    boxShadow: '0 1px 3px rgba(0,0,0,0.25)',
  });
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', pageLabel(n, count));
  canvas.dataset.faxPage = String(n);
  return canvas;
}

/**
 * Renders into `container`. The first render appends pages as they are drawn (calling `onFirstPage`
 * after the first); a re-render swaps all pages in at the end, so a resize never flickers.
 */
export function renderPages(doc: PdfDocument, container: HTMLElement, width: number, onFirstPage: () => void): RenderRun {
  let cancelled = false;
  let task: PdfRenderTask | null = null;
  const dpr = renderDpr(typeof window === 'undefined' ? undefined : window.devicePixelRatio);
  const cssWidth = Math.max(width - 2 * PAGE_PADDING_PX, 1);
  const firstRender = !container.querySelector('canvas');
  const pages = Math.min(doc.numPages, MAX_RENDER_PAGES);
  const collected: HTMLCanvasElement[] = [];
  const shownPages = () => container.querySelectorAll('canvas').length;

  const run = async (): Promise<'ready' | 'error' | 'cancelled'> => {
    try {
      for (let n = 1; n <= pages; n++) {
        const page = await doc.getPage(n);
        if (cancelled) return 'cancelled';
        try {
          const vp = page.getViewport({ scale: 1 });
          const scale = renderScale(vp.width, vp.height, cssWidth, dpr);
          if (scale <= 0) continue;
          const viewport = page.getViewport({ scale });
          const canvas = pageCanvas(n, doc.numPages, canvasGeometry(vp.width, vp.height, scale, cssWidth));
          const ctx = canvas.getContext('2d');
          if (!ctx) throw new Error('no 2D canvas');
          task = page.render({ canvas, canvasContext: ctx, viewport });
          await task.promise;
          task = null;
          if (cancelled) return 'cancelled';
          if (firstRender) {
            container.appendChild(canvas);
            if (shownPages() === 1) onFirstPage();
          } else {
            collected.push(canvas);
          }
        } finally {
          task = null;
          try {
            page.cleanup();
          } catch {
            // freeing a page never fails the run
          }
        }
      }
      if (!firstRender && collected.length > 0) container.replaceChildren(...collected);
      return shownPages() > 0 ? 'ready' : 'error';
    } catch {
      if (cancelled) return 'cancelled';
      return shownPages() > 0 ? 'ready' : 'error';
    }
  };

  return {
    cancel: () => {
      cancelled = true;
      try {
        task?.cancel();
      } catch {
        // already finished
      }
    },
    done: run(),
  };
}
