import { isInsightsInProgress } from './insightsStatus';

describe('isInsightsInProgress (polls every 15 s while true)', () => {
  it.each([
    ['pending', true],
    ['processing', true],
    ['completed', false],
    ['failed', false],
    ['unknown', false],
  ])('%s', (status, polls) => expect(isInsightsInProgress({ status })).toBe(polls));
  it('does not poll without insights', () => expect(isInsightsInProgress(undefined)).toBe(false));
});
