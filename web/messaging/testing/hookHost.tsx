// Runs hooks inside a real query client, for tests of the cache behaviour of the messaging hooks.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import React from 'react';

import { flush, renderDom } from '../../ui/testing/testDom';

export function testQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity }, mutations: { retry: false } } });
}

export async function mountHook<T>(useHook: () => T, qc: QueryClient = testQueryClient()) {
  const ref: { current: T } = { current: undefined as unknown as T };
  function Host() {
    ref.current = useHook();
    return null;
  }
  const dom = await renderDom(
    <QueryClientProvider client={qc}>
      <Host />
    </QueryClientProvider>,
  );
  return { result: ref, qc, unmount: dom.unmount, flush };
}
