jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

import { OrvikApiError } from '../session/request';
import { blockedNumbersGateMessage, normalizeBlockNumber, showBlockedNumbersEntry } from './blockedNumbers';

describe('normalizeBlockNumber', () => {
  it.each([
    ['(647) 555-1234', '16475551234'],
    ['+1 647 555 1234', '16475551234'],
    ['647.555.1234', '16475551234'],
    ['555-1234', '5551234'],
    ['555123', null],
    ['1234567890123456', null],
    ['123456789012345', '123456789012345'],
    ['+44 20 7946 0958', '442079460958'],
    ['', null],
    ['call me', null],
    ['   ', null],
  ])('%p → %p', (typed, stored) => {
    expect(normalizeBlockNumber(typed)).toBe(stored);
  });
});

describe('showBlockedNumbersEntry', () => {
  it.each([
    ['no user yet', null, true],
    ['extension id and number', { extensionId: 'ext_1', extensionNumber: '1001' }, true],
    ['only an extension number', { extensionId: null, extensionNumber: '1001' }, true],
    ['only an extension id', { extensionId: 'ext_1', extensionNumber: null }, true],
    ['neither', { extensionId: null, extensionNumber: null }, false],
    ['neither, fields absent', {}, false],
  ])('%s → %p', (_name, user, shown) => {
    expect(showBlockedNumbersEntry(user)).toBe(shown);
  });
});

describe('blockedNumbersGateMessage', () => {
  const api = (status: number, message: string, code: string) => new OrvikApiError(message, status, code);
  it.each<[string, unknown, string | null]>([
    [
      '403 with the service reason',
      api(403, '  Call blocking is not part of your plan. ', 'PLAN_FEATURE'),
      'Call blocking is not part of your plan.',
    ],
    ['403 FORBIDDEN', api(403, 'Not allowed', 'FORBIDDEN'), null],
    ['403 with only the status text', api(403, 'HTTP 403', 'api_error'), null],
    ['403 with an empty message', api(403, '  ', 'PLAN_FEATURE'), null],
    ['500', api(500, 'Server exploded', 'INTERNAL_ERROR'), null],
    ['not a service answer', new Error('offline'), null],
  ])('%s', (_name, error, text) => {
    expect(blockedNumbersGateMessage(error)).toBe(text);
  });
});
