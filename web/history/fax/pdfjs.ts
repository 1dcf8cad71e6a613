// The document library, loaded once per run as its own script chunk. Its worker (and the worker's
// JPEG 2000 fallback) are own files of the front end under /pdfjs-<version>/, so parsing and
// decoding run off the page's script thread.

export interface PdfViewport {
  width: number;
  height: number;
}
export interface PdfRenderTask {
  promise: Promise<void>;
  cancel: () => void;
}
export interface PdfPage {
  getViewport: (o: { scale: number }) => PdfViewport;
  render: (o: { canvas: HTMLCanvasElement; canvasContext: CanvasRenderingContext2D; viewport: PdfViewport }) => PdfRenderTask;
  cleanup: () => unknown;
}
export interface PdfDocument {
  numPages: number;
  getPage: (n: number) => Promise<PdfPage>;
  destroy: () => Promise<void>;
}
export interface PdfLoadingTask {
  promise: Promise<PdfDocument>;
  destroy: () => Promise<void>;
}
export interface PdfjsLib {
  version: string;
  GlobalWorkerOptions: { workerSrc: string };
  getDocument: (o: Record<string, unknown>) => PdfLoadingTask;
}

/** No script evaluation, no WebAssembly, no XFA; the whole file in one plain request without cookies. */
export const PDFJS_DOCUMENT_OPTIONS = {
  isEvalSupported: false,
  useWasm: false,
  enableXfa: false,
  disableRange: true,
  disableStream: true,
  disableAutoFetch: true,
  withCredentials: false,
} as const;

export const pdfAssetBase = (version: string): string => `/pdfjs-${version}/`;
export const pdfWorkerSrc = (version: string): string => `${pdfAssetBase(version)}pdf.worker.min.js`;

// The legacy build: the shell's web engine lacks some of the newest script features.
export const importPdfjs = (): Promise<PdfjsLib> => import('pdfjs-dist/legacy/build/pdf.mjs') as unknown as Promise<PdfjsLib>;

let shared: Promise<PdfjsLib> | null = null;

/** One load for the whole run; a failed load is forgotten so the next viewer tries again. */
export function loadPdfjs(load: () => Promise<PdfjsLib> = importPdfjs): Promise<PdfjsLib> {
  if (!shared) {
    shared = load().then(
      (lib) => {
        lib.GlobalWorkerOptions.workerSrc = pdfWorkerSrc(lib.version);
        return lib;
      },
      (error) => {
        shared = null;
        throw error;
      },
    );
  }
  return shared;
}

export function documentParams(lib: PdfjsLib, url: string): Record<string, unknown> {
  return { url, ...PDFJS_DOCUMENT_OPTIONS, wasmUrl: pdfAssetBase(lib.version) };
}
