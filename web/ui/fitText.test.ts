import { fittedFontSize } from './fitText';

it.each([
  ['a short number keeps its size', '1002', 30, 300, 4, 30],
  ['a long number shrinks to fit', '+1 212 555 0100 ext 12345', 30, 400, 4, 19],
  ['never below half the size', '9'.repeat(80), 30, 300, 4, 15],
  ['before the first layout nothing changes', '9'.repeat(80), 30, 0, 4, 30],
])('%s', (_n, text, size, width, spacing, out) => {
  expect(fittedFontSize({ text, fontSize: size, width, letterSpacing: spacing })).toBe(out);
});
