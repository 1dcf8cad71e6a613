import { cleanName, cutChars, isolateBidi } from './displayText';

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

describe('direction isolation of message text and tags', () => {
  it.each([
    // an override would draw the file name backwards ("exe.png"); the isolate keeps its letters in order
    ['an override in a body', 'see \u202Egnp.exe\u202C now', 'see \u2067gnp.exe\u2069 now'],
    ['an override never closed is closed at the end of its run', 'tag\u202Ereversed', 'tag\u2067reversed\u2069'],
    ['embeddings of both directions', '\u202Babc\u202C \u202Adef\u202C', '\u2067abc\u2069 \u2066def\u2069'],
    ['isolates left open are closed', '\u2068a \u2067b', '\u2068a \u2067b\u2069\u2069'],
    ['a stray pop closes nothing', 'a\u202C b\u2069', 'a b'],
    ['plain and right-to-left text stay as they are', 'مرحبا hello 😀', 'مرحبا hello 😀'],
  ])('%s', (_n, input, expected) => {
    expect(isolateBidi(input)).toBe(expected);
  });
});
