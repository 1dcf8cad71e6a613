import { cleanName, cutChars } from './displayText';

describe('display text', () => {
  it.each([
    ['bidi override', 'Ann\u202Egnp.exe', 'Ann gnp.exe'],
    ['zero-width joiners and BOM', 'A\u200Bn\u200Dn\uFEFF', 'Ann'],
    ['control characters and folded space', ' Ann\u0007  \n Lee ', 'Ann Lee'],
    ['not a text', 42, ''],
  ])('%s', (_n, input, expected) => {
    expect(cleanName(input)).toBe(expected);
  });

  it('cuts by characters, never inside a surrogate pair', () => {
    const tag = `${'x'.repeat(49)}😀tail`;
    const cut = cutChars(tag, 50);
    expect(cut).toBe(`${'x'.repeat(49)}😀`);
    expect(cut.length).toBe(51);
    expect(cutChars('short', 50)).toBe('short');
  });
});
