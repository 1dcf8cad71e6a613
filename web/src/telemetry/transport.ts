// The error-tracking SDK's transport in the desktop shell. Exports: shellTransport.
//
// The SDK sends over a fetch no instrumentation wraps. When the page's fetch is not the engine's own
// function it builds a hidden frame to take a clean one from, which costs the start a frame's
// creation and layout. In the shell the page's fetch is the shell's own (it reads same-origin files
// over XMLHttpRequest and hands every other request to the engine's fetch), and at set-up nothing
// else has wrapped it yet: that function is the clean fetch the SDK is looking for.
import { makeFetchTransport } from '@sentry/browser';

type TransportFactory = typeof makeFetchTransport;

/** A fetch transport over the page's fetch as it stands now; undefined outside the shell. */
export function shellTransport(inShell: boolean): TransportFactory | undefined {
  if (!inShell || typeof window === 'undefined' || typeof window.fetch !== 'function') return undefined;
  const fetchAtSetUp = window.fetch.bind(window);
  return (options) => makeFetchTransport(options, fetchAtSetUp);
}
