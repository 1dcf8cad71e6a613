// Renders a history screen with a fresh query cache, and waits for the cache's notifications.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React, { act } from 'react';

import { flush, renderScreen } from '../../ui/testing/testDom';

export function newClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
}

export async function settle(): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
    });
    await flush();
  }
}

const mounted: (() => void)[] = [];

export async function renderWithClient(ui: React.ReactElement, client = newClient()) {
  const view = await renderScreen(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
  mounted.push(() => {
    view.unmount();
    client.clear();
  });
  await settle();
  return { ...view, client };
}

/** Unmounts what the test rendered (call from afterEach). */
export function cleanup(): void {
  while (mounted.length) mounted.pop()!();
}
