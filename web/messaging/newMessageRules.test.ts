import { canSendNew, isPhoneLike, SendAttempt, targetNumber, toE164 } from './newMessageRules';

describe('new message target', () => {
  it.each([
    ['(512) 555-0123', '+15125550123'],
    ['1 512 555 0123', '+15125550123'],
    ['+44 20 7946 0958', '+442079460958'],
    ['+4412345678', '+4412345678'],
    ['5125550123', '+15125550123'],
  ])('%s is sent as %s', (typed, sent) => {
    expect(toE164(typed)).toBe(sent);
  });

  it('is what the screen shows', () => {
    expect(targetNumber({ contactPhone: '+15125550123', toText: 'Maria Lopez' })).toBe('+15125550123');
    // the chip was removed by typing: a name that matches nobody is no target
    expect(targetNumber({ contactPhone: null, toText: 'Mariaa' })).toBeNull();
    expect(targetNumber({ contactPhone: null, toText: '(512) 555-0123' })).toBe('(512) 555-0123');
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
