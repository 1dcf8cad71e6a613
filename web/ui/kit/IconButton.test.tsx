import { iconButtonSlop } from './IconButton';

it.each([
  [32, 6],
  [33, 6],
  [44, 0],
  [56, 0],
])('an IconButton of size %i widens its touch area by %i on each side', (size, slop) => {
  expect(iconButtonSlop(size)).toBe(slop);
});
