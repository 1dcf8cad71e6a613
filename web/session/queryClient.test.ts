jest.mock('./frame', () => ({ infoAlert: jest.fn(), buildConfig: { apiOrigin: 'https://api.test' }, isDesktopShell: () => false }));
jest.mock('./telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn() }));
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn() }));

import { QueryClient } from '@tanstack/react-query';
import { createOrvikMutationCache, DEFAULT_ERROR_MESSAGE, mutationErrorCopy } from './queryClient';
import { OrvikApiError } from './request';

describe('mutationErrorCopy', () => {
  it.each<[unknown, object | undefined, object | null]>([
    [new Error('x'), { suppressGlobalError: true }, null],
    [new OrvikApiError('Unauthorized', 401, 'TOKEN_EXPIRED'), undefined, null],
    [new OrvikApiError('Session ended', 401, 'SESSION_ENDED', true), undefined, null],
    [
      new OrvikApiError('This contact opted out.', 409, 'CONTACT_OPTED_OUT', true),
      undefined,
      { title: DEFAULT_ERROR_MESSAGE, message: 'This contact opted out.' },
    ],
    [
      new OrvikApiError('m', 409, 'CONTACT_OPTED_OUT', true, 'Server says no'),
      { errorMessage: 'Couldn’t send' },
      { title: 'Couldn’t send', message: 'Server says no' },
    ],
    [new OrvikApiError('HTTP 409', 409, 'CONTACT_OPTED_OUT', true), undefined, { title: DEFAULT_ERROR_MESSAGE }],
    [new OrvikApiError('Internal', 500, 'api_error'), { errorMessage: '' }, { title: DEFAULT_ERROR_MESSAGE }],
  ])('%p with %p', (error, meta, copy) => {
    expect(mutationErrorCopy(error, meta)).toEqual(copy);
  });
});

describe('write-failure alerts', () => {
  it('raises at most one alert every 4 s; dropped failures do not extend the window', async () => {
    let now = 0;
    const alert = jest.fn();
    const client = new QueryClient({ mutationCache: createOrvikMutationCache({ alert, now: () => now }) });
    const fail = async (at: number) => {
      now = at;
      await client
        .getMutationCache()
        .build(client, { mutationFn: async () => Promise.reject(new Error('boom')), retry: false })
        .execute(undefined)
        .catch(() => undefined);
    };
    await fail(0);
    await fail(1000);
    await fail(3999);
    await fail(5000);
    await fail(8999);
    expect(alert.mock.calls.map(() => 'alert')).toHaveLength(2);
    expect(alert).toHaveBeenCalledWith(DEFAULT_ERROR_MESSAGE, undefined);
  });
});
