import { rowAt, windowFor, type Range } from './windowing';

// n rows of 50 px, a 500 px viewport (10 rows a screen), a 7-screen window: 30 rows either side.
const rows = (n: number, h = 50) => Float64Array.from({ length: n + 1 }, (_, i) => i * h);
const step = (o: Float64Array, cur: Range, top: number, filling = false) => windowFor(o, cur, top, 500, 7, 10, filling);

/** Steps until the window is whole, as the list does once a frame. */
function settle(o: Float64Array, cur: Range, top: number) {
  let r = step(o, cur, top);
  let steps = 1;
  while (!r.done) {
    r = step(o, r.range, top, true);
    steps += 1;
  }
  return { range: r.range, steps };
}

describe('rowAt', () => {
  it.each([
    [0, 0],
    [49.9, 0],
    [50, 1],
    [-10, 0],
    [10_000, 99],
  ])('y %p is row %p of 100', (y, row) => expect(rowAt(rows(100), y)).toBe(row));

  it('answers -1 for an empty list', () => expect(rowAt(rows(0), 0)).toBe(-1));
});

describe('windowFor', () => {
  it('fills the window from the first rows in batches, below first at the top of the list', () => {
    const o = rows(10_000);
    const r = step(o, { first: 0, last: 9 }, 0);
    expect(r).toEqual({ range: { first: 0, last: 19 }, done: false, urgent: false });
    expect(settle(o, { first: 0, last: 9 }, 0)).toEqual({ range: { first: 0, last: 39 }, steps: 3 });
  });

  it('keeps a window that is in place while the scroll stays within a screen of it', () => {
    const o = rows(10_000);
    const placed = settle(o, { first: 0, last: 9 }, 20_000).range;
    expect(placed).toEqual({ first: 370, last: 439 });
    for (const top of [19_600, 20_000, 20_450]) expect(step(o, placed, top)).toEqual({ range: placed, done: true, urgent: false });
  });

  it('moves a screen at a time as the reader scrolls on, dropping rows beyond the window', () => {
    const o = rows(10_000);
    const placed = settle(o, { first: 0, last: 9 }, 20_000).range;
    const moved = settle(o, placed, 20_600).range;
    expect(moved).toEqual({ first: 382, last: 451 });
    expect(moved.last - moved.first + 1).toBe(70);
  });

  it('draws what is on screen at once after a jump, then fills around it', () => {
    const o = rows(10_000);
    const r = step(o, { first: 0, last: 39 }, 400_000);
    expect(r.urgent).toBe(true);
    expect(r.range.first).toBeLessThanOrEqual(8000);
    expect(r.range.last).toBeGreaterThanOrEqual(8009);
    expect(r.range.last - r.range.first + 1).toBeLessThanOrEqual(20);
    expect(settle(o, r.range, 400_000).range).toEqual({ first: 7970, last: 8039 });
  });

  it('stays within a short list and draws all of it', () => {
    expect(settle(rows(25), { first: 0, last: 9 }, 0).range).toEqual({ first: 0, last: 24 });
    expect(step(rows(0), { first: 0, last: 9 }, 0)).toEqual({ range: { first: 0, last: -1 }, done: true, urgent: false });
  });

  it('clamps a window left over from a longer list', () => {
    expect(settle(rows(5), { first: 40, last: 80 }, 0).range).toEqual({ first: 0, last: 4 });
  });
});
