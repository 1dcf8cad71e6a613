import { refusedRetryDelay } from './socketRetry';

describe('refusedRetryDelay', () => {
  it.each([
    // attempt, random, wait: 1 s doubling to 30 s; the jitter moves up to half of it either way
    [0, 0, 1000],
    [1, 0, 2000],
    [4, 0, 16000],
    [5, 0, 30000],
    [40, 0, 30000],
    [0, 0.15, 1075],
    [0, 0.2, 900],
    [3, 0.99, 11960],
    [6, 0.99, 30000],
    [6, 0.8, 18000],
  ])('attempt %i with random %p waits %i ms', (attempt, random, ms) => {
    expect(refusedRetryDelay(attempt, () => random)).toBe(ms);
  });
});
