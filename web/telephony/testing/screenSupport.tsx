// Test helpers: render into the jsdom document through react-dom, the way the
// exported app runs (react-native-web host elements, real DOM events).
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React, { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { SafeAreaProvider } from 'react-native-safe-area-context';

import { PreferencesProvider } from '../../src/preferences';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Rendered {
  container: HTMLElement;
  byTestId: (id: string) => HTMLElement | null;
  byLabel: (label: string) => HTMLElement | null;
  text: () => string;
  rerender: (ui: React.ReactElement) => Promise<void>;
  unmount: () => Promise<void>;
}

export function newQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
}

export async function renderDom(ui: React.ReactElement, client: QueryClient = newQueryClient()): Promise<Rendered> {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root: Root;
  const wrap = (node: React.ReactElement) => (
    <SafeAreaProvider initialMetrics={{ frame: { x: 0, y: 0, width: 480, height: 880 }, insets: { top: 0, left: 0, right: 0, bottom: 0 } }}>
      <QueryClientProvider client={client}>
        <PreferencesProvider>{node}</PreferencesProvider>
      </QueryClientProvider>
    </SafeAreaProvider>
  );
  await act(async () => {
    root = createRoot(container);
    root.render(wrap(ui));
  });
  await flush();
  return {
    container,
    byTestId: (id) => container.querySelector(`[data-testid="${id}"]`),
    byLabel: (label) => container.querySelector(`[aria-label="${label.replace(/["\\]/g, '\\$&')}"]`),
    text: () => container.textContent ?? '',
    rerender: async (node) => {
      await act(async () => root.render(wrap(node)));
    },
    unmount: async () => {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}

export async function flush(): Promise<void> {
  // Microtasks only, so it also works under fake timers.
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

export async function click(el: Element | null): Promise<void> {
  if (!el) throw new Error('element not found');
  await act(async () => {
    (el as HTMLElement).click();
  });
  await flush();
}

export async function key(k: string, target: EventTarget = document.body, extra: KeyboardEventInit = {}): Promise<KeyboardEvent> {
  const e = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra });
  await act(async () => {
    target.dispatchEvent(e);
  });
  await flush();
  return e;
}
