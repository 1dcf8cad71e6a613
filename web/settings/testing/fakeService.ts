// A scripted stand-in for the REST client in settings unit tests: answers by "METHOD path",
// records every call, and can hold an answer back until the test releases it.
import { OrvikApiError } from '../../session/request';

export type Handler = (body: unknown) => unknown;

export interface FakeService {
  request: jest.Mock;
  calls: { method: string; path: string; body: unknown }[];
  on: (route: string, handler: Handler) => void;
  /** The next call of the route waits until the returned function is called. */
  hold: (route: string) => () => void;
  callsOf: (route: string) => unknown[];
}

export const apiError = (status: number, message: string, code = 'api_error') => new OrvikApiError(message, status, code);

export function fakeService(): FakeService {
  const handlers = new Map<string, Handler>();
  const holds = new Map<string, Promise<void>>();
  const calls: FakeService['calls'] = [];
  const request = jest.fn(async (path: string, options: { method?: string; body?: unknown } = {}) => {
    const method = (options.method ?? 'GET').toUpperCase();
    const route = `${method} ${path}`;
    calls.push({ method, path, body: options.body });
    const held = holds.get(route);
    if (held) {
      holds.delete(route);
      await held;
    }
    const handler = handlers.get(route);
    if (!handler) throw new Error(`no fake answer for ${route}`);
    return handler(options.body);
  });
  return {
    request,
    calls,
    on: (route, handler) => handlers.set(route, handler),
    hold: (route) => {
      let release = () => undefined as void;
      holds.set(route, new Promise<void>((r) => (release = r)));
      return () => release();
    },
    callsOf: (route) => calls.filter((c) => `${c.method} ${c.path}` === route).map((c) => c.body),
  };
}

/** Lets the fake's answers, the query cache and the renders they cause run (real timers only). */
export async function settle(rounds = 5): Promise<void> {
  const { act } = await import('react');
  const { flush } = await import('../../telephony/testing/screenSupport');
  for (let i = 0; i < rounds; i++) {
    await flush();
    await act(() => new Promise<void>((r) => setTimeout(r, 0)));
  }
}
