jest.mock('./frame', () => require('./testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { eligibleSendFromNumbers, conversationBusinessNumber, describeSendFromNumber } from './sendFrom';
import { gateRetry, getSmsErrorInfo, isSendNumberUnavailable, retryIdempotencyKey } from './sendErrors';
import { apiError, offlineError, resetStandIn, standIn, timeoutError } from './testing/frameStandIn';
import type { MessagingPhone } from './types';

beforeEach(resetStandIn);

describe('send-error mapping', () => {
  const abort = Object.assign(new Error('aborted'), { name: 'AbortError' });
  it.each([
    [
      '400 number unavailable',
      apiError(400, 'SEND_NUMBER_UNAVAILABLE', 'You cannot send from this number.', true),
      "Can't send from this number",
      'You cannot send from this number.',
    ],
    ['400 with server text', apiError(400, 'VALIDATION_ERROR', 'Body too long'), 'Invalid message', 'Body too long'],
    ['400 with only an error text', apiError(400, 'bad', 'HTTP 400', false, 'Bad number'), 'Invalid message', 'Bad number'],
    ['400 without any text', apiError(400, 'api_error'), 'Invalid message', 'Check the phone number and message, then try again.'],
    ['401', apiError(401, 'TOKEN_EXPIRED'), 'Session expired', 'Your session has expired. Please log in again.'],
    ['403 opted out', apiError(403, 'CONTACT_OPTED_OUT', 'Contact opted out', true), "Can't text this contact", 'Contact opted out'],
    ['403 blocked', apiError(403, 'CONTACT_BLOCKED', 'This contact is blocked.', true), 'Contact blocked', 'This contact is blocked.'],
    [
      '403 opted out without a message is not expected',
      apiError(403, 'CONTACT_OPTED_OUT'),
      'Permission denied',
      "You don't have permission to send messages. Contact your administrator.",
    ],
    ['403 not allowed', apiError(403, 'PRODUCT_NOT_ENABLED', 'Messaging is not enabled'), 'Permission denied', 'Messaging is not enabled'],
    [
      '429 plan limit',
      apiError(429, 'PAID_LIMIT_REACHED', 'Monthly limit of 500 reached'),
      'Message limit reached',
      'Monthly limit of 500 reached',
    ],
    ['429 otherwise', apiError(429, 'RATE'), 'Rate limited', 'Too many messages sent. Please wait a moment and try again.'],
    ['409 other than in-progress', apiError(409, 'CONFLICT', 'Conflict'), 'Send failed', 'Conflict'],
    [
      '500, its reason kept from the user',
      apiError(500, 'DEVSTACK_500', 'Injected failure'),
      'Server error',
      'Something went wrong on our end. Please try again in a few minutes.',
    ],
    ['503', apiError(503, 'x'), 'Server error', 'Something went wrong on our end. Please try again in a few minutes.'],
    ['422 with the service reason', apiError(422, 'GATEWAY', 'Carrier gateway unavailable'), 'Send failed', 'Carrier gateway unavailable'],
    ['timeout', timeoutError(), 'Request timed out', expect.stringContaining('It may still have gone through')],
    ['abort', abort, 'Request timed out', expect.stringContaining('stopped waiting')],
    ['offline', offlineError(), 'Connection error', 'Could not reach the server. Check your internet connection and try again.'],
  ])('%s', (_n, error, title, message) => {
    expect(getSmsErrorInfo(error, { endpoint: 'conversation-send' })).toEqual({ title, message });
  });

  it('reports unexpected failures once with their tags, expected ones not', () => {
    getSmsErrorInfo(apiError(500, 'DEVSTACK_500'), { conversationId: 'c1', endpoint: 'retry' });
    expect(standIn.report).toHaveBeenCalledWith(expect.anything(), {
      tags: { feature: 'sms-send', statusCode: '500', errorCode: 'DEVSTACK_500', endpoint: 'retry' },
      extra: { conversationId: 'c1' },
    });
    standIn.report.mockClear();
    getSmsErrorInfo(apiError(403, 'CONTACT_OPTED_OUT', 'Contact opted out', true));
    expect(standIn.report).not.toHaveBeenCalled();
  });

  it('recognises the number-unavailable refusal only when expected and 400', () => {
    expect(isSendNumberUnavailable(apiError(400, 'SEND_NUMBER_UNAVAILABLE', 'x', true))).toBe(true);
    expect(isSendNumberUnavailable(apiError(400, 'SEND_NUMBER_UNAVAILABLE', 'x', false))).toBe(false);
    expect(isSendNumberUnavailable(apiError(403, 'SEND_NUMBER_UNAVAILABLE', 'x', true))).toBe(false);
  });
});

describe('retry gate', () => {
  it('resends a definite failure at once with a new key', () => {
    const performRetry = jest.fn();
    const confirm = jest.fn();
    gateRetry({ sendOutcomeUnconfirmed: false }, 'Maria', { confirm, performRetry });
    expect(performRetry).toHaveBeenCalled();
    expect(confirm).not.toHaveBeenCalled();
    expect(retryIdempotencyKey({ idempotencyKey: 'old' }, () => 'new')).toBe('new');
  });

  it('asks first after a timeout and reuses the key', () => {
    const performRetry = jest.fn();
    const confirm = jest.fn();
    gateRetry({ sendOutcomeUnconfirmed: true }, null, { confirm, performRetry });
    expect(performRetry).not.toHaveBeenCalled();
    const copy = confirm.mock.calls[0][0];
    expect(copy.title).toBe('This message may already have been sent');
    expect(copy.message).toContain('whether it reached the recipient.');
    expect([copy.confirmText, copy.cancelText]).toEqual(['Send again', "Don't send"]);
    copy.onConfirm();
    expect(performRetry).toHaveBeenCalled();
    expect(retryIdempotencyKey({ sendOutcomeUnconfirmed: true, idempotencyKey: 'old' }, () => 'new')).toBe('old');
    expect(retryIdempotencyKey({ sendOutcomeUnconfirmed: true }, () => 'new')).toBe('new');
  });
});

describe('send-from numbers', () => {
  const p = (id: string, number: string, extra: Partial<MessagingPhone> = {}): MessagingPhone => ({
    id,
    number,
    friendlyName: '',
    messagingEnabled: true,
    ...extra,
  });
  it('keeps enabled, active, unbarred numbers other than the excluded one', () => {
    const phones = [
      p('a', '+15125550100', { friendlyName: 'Main' }),
      p('b', '5125550101'),
      p('c', '+15125550188', { status: 'porting_out' }),
      p('d', '+15125550102', { isActive: false }),
      p('e', '+15125550103', { messagingEnabled: false }),
      p('f', '15125550104', { status: 'active' }),
    ];
    expect(eligibleSendFromNumbers(phones).map((x) => x.id)).toEqual(['a', 'b', 'f']);
    expect(eligibleSendFromNumbers(phones, '+1 (512) 555-0101').map((x) => x.id)).toEqual(['a', 'f']);
    expect(eligibleSendFromNumbers(phones, '+1 (512) 555-0105').map((x) => x.id)).toEqual(['a', 'b', 'f']);
    expect(describeSendFromNumber(phones[0])).toBe('Main (+1 (512) 555-0100)');
    expect(describeSendFromNumber(phones[1])).toBe('(512) 555-0101');
  });

  it.each([
    ['+15125550123:+15125550100', '+15125550100'],
    ['+15125550123: +15125550100 ', '+15125550100'],
    ['+15125550123', null],
    ['+15125550123:', null],
    ['', null],
  ])('business number of %j', (id, number) => {
    expect(conversationBusinessNumber(id)).toBe(number);
  });
});
