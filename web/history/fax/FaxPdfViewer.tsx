// Shows the PDF at `url` inside the page: one canvas per page, drawn by the document library whose
// worker parses the file off the page's thread. Leaving the screen or a new address cancels all.
import React, { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, StyleSheet, View } from 'react-native';

import { infoAlert } from '../../ui/alerts';
import { Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';
import { openInNewWindow } from '../openAddress';
import { renderPages } from './pageRenderer';
import { documentParams, loadPdfjs, type PdfDocument } from './pdfjs';
import { FIRST_PAGES_NOTICE, MAX_RENDER_PAGES, nextMeasuredWidth, PAGE_PADDING_PX, RESIZE_DEBOUNCE_MS, VIEWER_ERROR_TEXT } from './render';

type ViewerState = 'loading' | 'ready' | 'error';

export async function openPdf(url: string) {
  try {
    await openInNewWindow(url);
  } catch {
    infoAlert('Download failed', 'Could not download the fax PDF. Please try again.');
  }
}

export function FaxPdfViewer({ url }: { url: string }) {
  const c = useColors();
  const container = useRef<HTMLElement | null>(null);
  const [state, setState] = useState<ViewerState>('loading');
  const [doc, setDoc] = useState<PdfDocument | null>(null);
  const [width, setWidth] = useState(0);

  // Loading the document, again for every address.
  useEffect(() => {
    let moved = false;
    let task: { destroy: () => Promise<void> } | null = null;
    let kept: PdfDocument | null = null;
    container.current?.replaceChildren();
    setState('loading');
    setDoc(null);
    loadPdfjs()
      .then((lib) => {
        if (moved) return;
        const loading = lib.getDocument(documentParams(lib, url));
        task = loading;
        return loading.promise.then((d) => {
          if (moved) {
            d.destroy().catch(() => undefined);
            return;
          }
          kept = d;
          setDoc(d);
        });
      })
      .catch(() => {
        if (!moved) setState('error');
      });
    return () => {
      moved = true;
      task?.destroy().catch(() => undefined);
      kept?.destroy().catch(() => undefined);
    };
  }, [url]);

  // Measuring the width, and again after 150 ms without resizes.
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const measure = () => setWidth((w) => nextMeasuredWidth(w, Math.floor(el.clientWidth)));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const observer = new ResizeObserver(() => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(measure, RESIZE_DEBOUNCE_MS);
    });
    observer.observe(el);
    return () => {
      if (timer) clearTimeout(timer);
      observer.disconnect();
    };
  }, []);

  // Rendering whenever the document or the width changes.
  useEffect(() => {
    const el = container.current;
    if (!doc || !el || width <= 0) return;
    const run = renderPages(doc, el, width, () => setState('ready'));
    run.done.then((result) => {
      if (result !== 'cancelled') setState(result);
    });
    return run.cancel;
  }, [doc, width]);

  const more = state === 'ready' && !!doc && doc.numPages > MAX_RENDER_PAGES;
  return (
    <View style={{ flex: 1 }}>
      <View
        ref={(node) => {
          container.current = node as unknown as HTMLElement | null;
        }}
        testID="fax-pages"
        aria-busy={state === 'loading'}
        style={[
          styles.pages,
          { backgroundColor: c.bg.page, opacity: state === 'error' ? 0 : 1 },
          { overflowY: 'auto', overflowX: 'hidden', scrollbarGutter: 'stable' } as object,
        ]}
      />
      {state === 'loading' ? (
        <View pointerEvents="none" style={[StyleSheet.absoluteFill, styles.center]}>
          <ActivityIndicator accessibilityLabel="Loading fax document" color={c.text.helper} />
        </View>
      ) : null}
      {state === 'error' ? (
        <View style={[StyleSheet.absoluteFill, styles.center, { gap: spacing.md, padding: spacing.xl }]}>
          <Text accessibilityRole="alert" style={{ textAlign: 'center' }} color={c.text.body}>
            {VIEWER_ERROR_TEXT}
          </Text>
          <Button label="Open PDF" variant="secondary" onPress={() => void openPdf(url)} />
        </View>
      ) : null}
      {more ? (
        <View style={[styles.more, { borderTopColor: c.border.default }]}>
          <Text variant="helper" style={{ flex: 1 }}>
            {FIRST_PAGES_NOTICE}
          </Text>
          <Button label="Open PDF" size="sm" variant="secondary" onPress={() => void openPdf(url)} />
        </View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  pages: { flex: 1, paddingTop: PAGE_PADDING_PX, paddingHorizontal: PAGE_PADDING_PX },
  center: { alignItems: 'center', justifyContent: 'center' },
  more: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, padding: spacing.md, borderTopWidth: StyleSheet.hairlineWidth },
});
