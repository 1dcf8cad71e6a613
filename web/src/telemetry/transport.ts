// The error-tracking SDK's transport.
//
// The SDK sends over a fetch no instrumentation wraps. When the page's fetch is not the engine's own
// function it builds a hidden frame to take a clean one from, which costs the start a frame's
// creation and layout. In the shell the page's fetch is the shell's own (it reads same-origin files
// over XMLHttpRequest and hands every other request to the engine's fetch), and at set-up nothing
// else has wrapped it yet: that function is the clean fetch the SDK is looking for.
import { makeFetchTransport } from '@sentry/browser';

type TransportFactory = typeof makeFetchTransport;
type Transport = ReturnType<TransportFactory>;

/** A fetch transport over the page's fetch as it stands now; undefined outside the shell. */
export function shellTransport(inShell: boolean): TransportFactory | undefined {
  if (!inShell || typeof window === 'undefined' || typeof window.fetch !== 'function') return undefined;
  const fetchAtSetUp = window.fetch.bind(window);
  return (options) => makeFetchTransport(options, fetchAtSetUp);
}

/** The longest a report waits for the page to be idle before it leaves anyway. */
const IDLE_SEND_TIMEOUT_MS = 1000;

type Schedule = (run: () => void) => void;

const whenIdle: Schedule = (run) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: IDLE_SEND_TIMEOUT_MS });
  else setTimeout(run, 0);
};

// The SDK sends a session update on every navigation, from inside the task that navigates: the one
// that shows an incoming call or the dialpad of a dial link. Building and posting the envelope took
// that task several milliseconds, so sends wait for an idle moment. Every report still leaves: a flush
// (sign-out, telemetry switched off) and the page being hidden or going away send the waiting ones at
// once, and a hidden page (where nothing waits on its main thread) sends without waiting.
export function sendingWhenIdle(factory: TransportFactory, schedule: Schedule = whenIdle): TransportFactory {
  return (options) => {
    const inner: Transport = factory(options);
    const waiting = new Set<() => void>();
    const sendWaiting = () => {
      for (const run of [...waiting]) run();
    };
    const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';
    if (typeof window !== 'undefined') {
      window.addEventListener('pagehide', sendWaiting);
      document.addEventListener('visibilitychange', () => hidden() && sendWaiting());
    }
    return {
      send(envelope) {
        return new Promise((resolve, reject) => {
          const run = () => {
            if (!waiting.delete(run)) return;
            inner.send(envelope).then(resolve, reject);
          };
          waiting.add(run);
          if (hidden()) run();
          else schedule(run);
        });
      },
      flush(timeout) {
        sendWaiting();
        return inner.flush(timeout);
      },
    };
  };
}
