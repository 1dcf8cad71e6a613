// Stand-in for the history module's boundary (services.ts) in screen tests: the REST call, the
// session, the SIP state and preferences are plain values a test sets; the error classes are real.
import React from 'react';

import { OrvikApiError, TransportFailure } from '../../session/request';

export const stand = {
  request: jest.fn(async (_path: string, _options?: unknown): Promise<unknown> => ({ data: {} })),
  user: { id: 'usr_alice', organizationId: 'org_acme' } as Record<string, unknown> | null,
  products: ['vorn'] as string[],
  callState: 'idle' as string,
  makeCall: jest.fn(async (_n: string) => undefined),
  favorites: new Set<string>(),
};

const contactLookup = (n: string | null | undefined) => (n === '1002' ? 'Bob Baker' : undefined);

export const services = {
  request: (path: string, options?: unknown) => stand.request(path, options),
  OrvikApiError,
  TransportFailure,
  shouldRetryQuery: () => false,
  isRequestTimeout: () => false,
  useAuth: () => ({ user: stand.user, hasProduct: (p: string) => stand.products.includes(p) }),
  ...jest.requireActual('../../session/accountScope'),
  useContactLookup: () => contactLookup,
  useSip: () => ({ callState: stand.callState }),
  useMakeCallWithGuards: () => stand.makeCall,
  setPlaybackAudioMode: async () => undefined,
  usePreferences: () => {
    const [, bump] = React.useReducer((n: number) => n + 1, 0);
    return {
      isFavorite: (n: string) => stand.favorites.has(n),
      toggleFavorite: (n: string) => {
        if (stand.favorites.has(n)) stand.favorites.delete(n);
        else stand.favorites.add(n);
        bump();
      },
    };
  },
};

/** Answers requests by path: the first matching entry wins; a function may throw. */
export function answerRequests(routes: [RegExp, unknown | ((path: string, options?: unknown) => unknown)][]) {
  stand.request.mockImplementation(async (path: string, options?: unknown) => {
    for (const [pattern, answer] of routes) {
      if (pattern.test(path)) return typeof answer === 'function' ? (answer as (p: string, o: unknown) => unknown)(path, options) : answer;
    }
    throw new OrvikApiError(`no stand-in for ${path}`, 404, 'NOT_FOUND');
  });
}

export const apiError = (status: number, code = 'api_error') => new OrvikApiError(`HTTP ${status}`, status, code);
