// Renders a history screen with a fresh query cache, and waits for the cache's notifications.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React, { act } from 'react';

import { SafeAreaProvider } from 'react-native-safe-area-context';

import { flush, renderScreen } from '../../ui/testing/testDom';

const METRICS = { frame: { x: 0, y: 0, width: 480, height: 880 }, insets: { top: 0, left: 0, right: 0, bottom: 0 } };

export function newClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
}

const fakeTimers = () => typeof (setTimeout as unknown as { clock?: unknown }).clock === 'object';

/** Lets the cache's zero-delay notifications and the renders they cause run (also under fake timers). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await act(async () => {
      if (fakeTimers()) jest.advanceTimersByTime(10);
      // a turn of the timer queue, not a span of time, however slow the machine
      else await new Promise((resolve) => setTimeout(resolve, 0));
    });
    await flush();
  }
}

const mounted: (() => void)[] = [];

export async function renderWithClient(ui: React.ReactElement, client = newClient()) {
  const wrap = (node: React.ReactElement) => <QueryClientProvider client={client}>{node}</QueryClientProvider>;
  const view = await renderScreen(wrap(ui));
  mounted.push(() => {
    view.unmount();
    client.clear();
  });
  await settle();
  // renderScreen puts the screen in a safe area; a rerender must keep the same tree to keep state.
  const rerender = (node: React.ReactElement) => view.rerender(<SafeAreaProvider initialMetrics={METRICS}>{wrap(node)}</SafeAreaProvider>);
  return { ...view, client, rerender };
}

/** Unmounts what the test rendered (call from afterEach). */
export function cleanup(): void {
  while (mounted.length) mounted.pop()!();
}
