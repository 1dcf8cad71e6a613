import { afterScroll, readScroll, type ThreadReading } from './threadScroll';

// 3000 px of thread in a 600 px view: offsets run from 0 (the newest message) to -2400 (the oldest)
const at = (offset: number, contentHeight = 3000, viewport = 600) => readScroll({ offset, contentHeight, viewport });
const opts: { stick: boolean; hasOlder: boolean; loadingOlder: boolean; following?: boolean } = {
  stick: true,
  hasOlder: true,
  loadingOlder: false,
};

describe('reading the thread scroller', () => {
  it.each([
    ['at the newest message', 0, { fromBottom: 0, fromTop: 2400 }],
    ['100 px above it', -100, { fromBottom: 100, fromTop: 2300 }],
    ['at the oldest', -2400, { fromBottom: 2400, fromTop: 0 }],
    ['an overshoot is clamped', -2500, { fromBottom: 2400, fromTop: 0 }],
  ])('%s', (_n, offset, expected) => {
    expect(at(offset)).toMatchObject(expected);
  });

  it('content that fits the view is at both ends', () => {
    expect(readScroll({ offset: 0, contentHeight: 400, viewport: 600 })).toMatchObject({ fromBottom: 0, fromTop: 0 });
  });
});

describe('after a scroll report', () => {
  it.each<[string, ThreadReading | null, ThreadReading, Partial<typeof opts>, { stick: boolean; showNewest: boolean; askOlder: boolean }]>([
    ['the reader near the newest message follows it', at(-400), at(-149), {}, { stick: true, showNewest: false, askOlder: false }],
    ['150 px up no longer follows', at(-100), at(-150), {}, { stick: false, showNewest: false, askOlder: false }],
    ['past 200 px the newest-message button shows', at(-100), at(-201), {}, { stick: false, showNewest: true, askOlder: false }],
    // the content changed under the reader (a message arrived, an image or a font loaded and the
    // view kept its place): that is not the reader scrolling away
    ['a height change decides nothing about following', at(-100), at(-400, 3300), {}, { stick: true, showNewest: true, askOlder: false }],
    [
      'the report repeated when that scroll ends changes nothing either',
      at(-400, 3300),
      at(-400, 3300),
      {},
      { stick: true, showNewest: true, askOlder: false },
    ],
    [
      'nor does it stop a reader who had left',
      at(-900),
      at(-20, 3020),
      { stick: false },
      { stick: false, showNewest: false, askOlder: false },
    ],
    [
      'the list scrolling itself to the newest message keeps following',
      at(-450),
      at(-300),
      { following: true },
      { stick: true, showNewest: true, askOlder: false },
    ],
    ['the reader scrolls up into the top zone', at(-2000), at(-2300), {}, { stick: false, showNewest: true, askOlder: true }],
    ['the zone edge is 0.3 of the view', at(-2000), at(-2220), {}, { stick: false, showNewest: true, askOlder: true }],
    [
      'the reader scrolls up into the top zone while rows above are drawn',
      at(-2000),
      at(-2300, 3040),
      { stick: false },
      { stick: false, showNewest: true, askOlder: true },
    ],
    ['just below the zone', at(-2000), at(-2219), {}, { stick: false, showNewest: true, askOlder: false }],
    ['a move down through the zone', at(-2400), at(-2350), {}, { stick: false, showNewest: true, askOlder: false }],
    ['the first report of a list', null, at(-2400), {}, { stick: false, showNewest: true, askOlder: false }],
    // the older page landed above: the height grew and the view kept its place
    ['the older page landing', at(-2400), at(-2400, 5000), { stick: false }, { stick: false, showNewest: true, askOlder: false }],
    [
      'a list taken off the screen reports no size',
      at(-2000),
      readScroll({ offset: 0, contentHeight: 3000, viewport: 0 }),
      {},
      { stick: true, showNewest: false, askOlder: false },
    ],
    ['no older page', at(-2000), at(-2400), { hasOlder: false }, { stick: false, showNewest: true, askOlder: false }],
    ['one already loading', at(-2000), at(-2400), { loadingOlder: true }, { stick: false, showNewest: true, askOlder: false }],
  ])('%s', (_n, previous, now, o, expected) => {
    expect(afterScroll(previous, now, { ...opts, ...o })).toEqual(expected);
  });
});
