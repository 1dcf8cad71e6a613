import { asksForOlderPage, type OlderPageReading } from './olderPage';

const at = (over: Partial<OlderPageReading>): OlderPageReading => ({ y: 100, previousY: 400, viewport: 600, hasOlder: true, loadingOlder: false, held: false, ...over });

describe('asking for the older page', () => {
  it.each([
    ['the reader scrolls up into the top zone', at({}), true],
    ['up to the very top', at({ y: 0, previousY: 30 }), true],
    ['the zone edge is 0.3 of the view', at({ y: 180 }), true],
    ['just below the zone', at({ y: 181 }), false],
    // the list's own doing: nobody asked
    ['a scroll report at the top without a move (content still fits the view)', at({ y: 0, previousY: 0 }), false],
    ['the list scrolling down to the newest message through the zone', at({ y: 40, previousY: 0 }), false],
    ['a late report from a list taken off the screen (a search replaced it)', at({ y: 0, previousY: 2445, viewport: 0 }), false],
    ['no older page', at({ hasOlder: false }), false],
    ['one already loading', at({ loadingOlder: true }), false],
    ['the view still held for the last page', at({ held: true }), false],
  ])('%s', (_name, reading, expected) => {
    expect(asksForOlderPage(reading)).toBe(expected);
  });
});
