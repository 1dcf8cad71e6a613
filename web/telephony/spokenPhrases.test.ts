import { buildTabAccessibilityLabel } from './spokenPhrases';

describe('spoken phrases', () => {
  it('spells the tab label with counts and the line', () => {
    expect(buildTabAccessibilityLabel({ label: 'Calls', missedCalls: 1, sipStatus: 'registered' })).toBe(
      'Calls, 1 missed call, phone connected',
    );
  });
});
