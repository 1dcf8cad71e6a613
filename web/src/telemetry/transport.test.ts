// The SDK set up in the desktop shell: its reports leave through the page's fetch as it stood at
// set-up, and the start builds no hidden frame to find a clean fetch.
import * as Sentry from '@sentry/react-native';

const DSN = 'https://publickey@ingest.example.test/7';

type Sent = { url: string; method?: string };

function shellPage(sent: Sent[]) {
  // The shell's own fetch (a wrapper, not the engine's function), as the bridge installs it.
  const pageFetch = function fetch(input: RequestInfo | URL, init?: RequestInit) {
    sent.push({ url: String(input), method: init?.method });
    return Promise.resolve({ status: 200, headers: { get: () => null } } as unknown as Response);
  };
  Object.defineProperty(window, '__ORVIK__', { value: {}, configurable: true });
  const previousFetch = window.fetch;
  window.fetch = pageFetch as typeof window.fetch;
  return () => {
    delete (window as unknown as Record<string, unknown>).__ORVIK__;
    window.fetch = previousFetch;
  };
}

it('reports through the shell page fetch without building a frame for a clean one', async () => {
  const sent: Sent[] = [];
  const restore = shellPage(sent);
  const created = jest.spyOn(document, 'createElement');
  try {
    jest.isolateModules(() => {
      require('./sdk').initTelemetry(DSN);
    });
    Sentry.captureException(new Error('report leaves the page'));
    await Sentry.flush();

    expect(sent).toContainEqual({ url: expect.stringMatching(/^https:\/\/ingest\.example\.test\/api\/7\/envelope\//), method: 'POST' });
    expect(created.mock.calls.filter(([tag]) => String(tag).toLowerCase() === 'iframe')).toEqual([]);
  } finally {
    created.mockRestore();
    await Sentry.close();
    restore();
  }
});
