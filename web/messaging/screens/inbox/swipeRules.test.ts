import { dragOffset, swipeSettle, swipeThreshold } from './swipeRules';

describe('a row swipe', () => {
  it.each([
    ['three buttons open past 60', 3, 60],
    ['one button opens past 40', 1, 40],
  ])('%s', (_n, buttons, threshold) => {
    expect(swipeThreshold(buttons)).toBe(threshold);
  });

  // three 76-point buttons: 228 wide, threshold 60
  it.each([
    ['a closed row moved 61 opens', 0, -61, 'open'],
    ['a closed row moved 60 stays closed', 0, -60, 'closed'],
    ['a closed row moved the other way stays closed', 0, 0, 'closed'],
    ['an open row moved back 61 closes', -228, -167, 'closed'],
    ['an open row moved back 40 stays open', -228, -188, 'open'],
    ['an open row pushed almost shut closes', -228, -30, 'closed'],
  ] as const)('%s', (_n, restedAt, now, expected) => {
    expect(swipeSettle(restedAt, now, 60, 228)).toBe(expected);
  });

  it.each([
    ["half the pointer's way", 0, -100, -50],
    ['never past its buttons', 0, -1000, -228],
    ['never the other way past closed', 0, 300, 0],
    ['from open, back by half the way', -228, 100, -178],
  ])('moves %s', (_n, restedAt, dx, offset) => {
    expect(dragOffset(restedAt, dx, 228)).toBe(offset);
  });
});
