// The SDK set up in the desktop shell: its reports leave through the page's fetch as it stood at
// set-up, and the start builds no hidden frame to find a clean fetch.
import * as Sentry from '@sentry/react-native';

import { sendingWhenIdle } from './transport';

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

describe('reports leave when the page is idle', () => {
  type Envelope = Parameters<ReturnType<Parameters<typeof sendingWhenIdle>[0]>['send']>[0];
  const envelope = (id: string) => [{ event_id: id }, []] as unknown as Envelope;

  const setVisibility = (state: DocumentVisibilityState) => {
    Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  };
  afterEach(() => setVisibility('visible'));

  function setUp() {
    const sent: string[] = [];
    const idle: (() => void)[] = [];
    const factory = (() => ({
      send: (e: Envelope) => {
        sent.push((e[0] as { event_id: string }).event_id);
        return Promise.resolve({ statusCode: 200 });
      },
      flush: () => Promise.resolve(true),
    })) as unknown as Parameters<typeof sendingWhenIdle>[0];
    const transport = sendingWhenIdle(factory, (run) => idle.push(run))({} as never);
    return { sent, idle, transport };
  }

  it('holds each send until the idle moment, then sends it once and settles its promise', async () => {
    const { sent, idle, transport } = setUp();
    const first = transport.send(envelope('a'));
    void transport.send(envelope('b'));
    expect(sent).toEqual([]);
    idle[0]();
    await expect(first).resolves.toEqual({ statusCode: 200 });
    idle[1]();
    idle[0]();
    expect(sent).toEqual(['a', 'b']);
  });

  it.each([
    ['a flush', (t: ReturnType<typeof setUp>['transport']) => void t.flush(100)],
    ['the page going away', () => window.dispatchEvent(new Event('pagehide'))],
    ['the page being hidden', () => setVisibility('hidden')],
  ])('sends what waits at once on %s, and not again when the page turns idle', (_what, trigger) => {
    const { sent, idle, transport } = setUp();
    void transport.send(envelope('a'));
    void transport.send(envelope('b'));
    trigger(transport);
    expect(sent).toEqual(['a', 'b']);
    for (const run of idle) run();
    expect(sent).toEqual(['a', 'b']);
  });

  it('sends at once while the page is hidden', () => {
    const { sent, idle, transport } = setUp();
    setVisibility('hidden');
    void transport.send(envelope('a'));
    expect(sent).toEqual(['a']);
    expect(idle).toEqual([]);
  });
});
