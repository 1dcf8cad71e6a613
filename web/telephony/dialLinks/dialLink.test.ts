import { dialpadPrefillFromParam, dialpadRouteForLink, isDialLink } from './dialLink';

describe('dialpadPrefillFromParam', () => {
  it.each([
    // tel links
    ['tel:+1-212-555-0100', '+12125550100'],
    ['  TEL:2125550100  ', '2125550100'],
    ['tel:5550100;phone-context=+1-212', '+12125550100'],
    ['tel:5550100;PHONE-CONTEXT=+1(212)', '+12125550100'],
    ['tel:5550100;phone-context=example.com', '5550100'],
    ['tel:5550100;phone-context=+', '5550100'], // a context without digits adds nothing
    ['tel:5550100;phone-context=+12345678901', '5550100'], // more than 15 digits in all
    ['tel:1234;phone-context=+1212', '1234'], // fewer than five digits: context ignored
    ['tel:*67 (212) 555-0100', '*672125550100'],
    ['tel:*67+1 212 555 0100', '*67+12125550100'],
    ['tel:*67', '*67'],
    ['tel:%2B442079460000', '+442079460000'],
    ['tel:+1 212 555 0100?body=x', '+12125550100'],
    ['tel:', ''],
    ['tel:abc', ''],
    ['tel:555%ZZ0100', '5550100'], // malformed escapes are used undecoded
    // sip and sips links
    ['sips:2125550100:secret;user=phone@pbx.example.com', '2125550100'],
    ['sip:1002@sip.korvanet.localhost', '1002'],
    ['SIP:%2B12125550100@host', '+12125550100'],
    ['sip:alice@example.com', ''],
    ['sip:@example.com', ''],
    ['sip:2125550100', ''],
    // plain numbers from other screens stay exactly as received
    ['(212) 555-0100', '(212) 555-0100'],
    ['  1001 ', '1001'],
  ])('%p → %p', (input, out) => expect(dialpadPrefillFromParam(input)).toBe(out));
});

describe('isDialLink', () => {
  it.each([
    ['tel:911', true],
    ['  SIPS:1@h', true],
    ['sip:x', true],
    ['mailto:x', false],
    ['2125550100', false],
    [42, false],
    [undefined, false],
  ])('%p → %p', (v, out) => expect(isDialLink(v)).toBe(out));
});

it('dialpadRouteForLink carries the link and the counter as text', () => {
  expect(dialpadRouteForLink('tel:1', 3)).toEqual({
    pathname: '/(tabs)/calls/dialpad',
    params: { to: 'tel:1', n: '3' },
  });
});
