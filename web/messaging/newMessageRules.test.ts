import { canSendNew, isPhoneLike, recipientAfterTyping, SendAttempt, targetNumber, toE164 } from './newMessageRules';

describe('new message target', () => {
  it.each([
    ['(512) 555-0123', '+15125550123'],
    ['1 512 555 0123', '+15125550123'],
    ['+44 20 7946 0958', '+442079460958'],
    // a typed plus with ten digits is a whole international number, not a North American one
    ['+4412345678', '+4412345678'],
    ['+32 2 123 45 67', '+3221234567'],
    ['5125550123', '+15125550123'],
  ])('%s is sent as %s', (typed, sent) => {
    expect(toE164(typed)).toBe(sent);
  });

  it.each([
    ['the chosen contact', { contactPhone: '+15125550123', toText: 'Maria Lopez', recipientNumber: '+15125550123' }, '+15125550123'],
    [
      'a phone-like field over an earlier number',
      { contactPhone: null, toText: '(512) 555-0199', recipientNumber: '+15125550123' },
      '(512) 555-0199',
    ],
    // the field went from a number (or the number the screen opened with) to a name that matches nobody
    ['the recipient number under a name', { contactPhone: null, toText: 'Mariaa', recipientNumber: '5125550123' }, '5125550123'],
    ['nothing without any number', { contactPhone: null, toText: 'Mariaa', recipientNumber: null }, null],
  ])('the target is %s', (_n, o, expected) => {
    expect(targetNumber(o)).toBe(expected);
  });

  it('keeps the last number the field held', () => {
    const typed = ['5', '51', '(512) 555-0123', '(512) 555-0123 M', 'Maria'].reduce<string | null>(recipientAfterTyping, '+15125559999');
    expect(typed).toBe('(512) 555-0123');
  });

  it.each([
    ['a 9-digit number', '512555012', 'hi', true, false],
    ['an empty body', '5125550123', '  ', true, false],
    ['no sending number', '5125550123', 'hi', false, false],
    ['ready', '5125550123', 'hi', true, true],
  ])('send with %s: %s', (_n, target, body, hasSender, ok) => {
    expect(canSendNew({ target, body, hasSender, pending: false })).toBe(ok);
  });

  it('recognises phone-like text', () => {
    expect(isPhoneLike('+1 (512) 555-0123')).toBe(true);
    expect(isPhoneLike('()- +')).toBe(false);
    expect(isPhoneLike('Maria 5')).toBe(false);
  });

  it('keeps the key for a retry after a timeout and renews it otherwise', () => {
    let n = 0;
    const make = () => `k${++n}`;
    const a = new SendAttempt();
    expect(a.keyFor('to|from|hi', make)).toBe('k1');
    a.settled(true);
    expect(a.keyFor('to|from|hi', make)).toBe('k1');
    expect(a.keyFor('to|from|hi again', make)).toBe('k2');
    a.settled(false);
    expect(a.keyFor('to|from|hi again', make)).toBe('k3');
  });
});
