import { isClientMediaEnvironmentError, isMicPermissionDeniedError } from './mediaFailures';

describe('media failures', () => {
  it.each([
    [Object.assign(new Error('x'), { name: 'NotAllowedError' }), true, true],
    ['DOMException: NotAllowedError: Permission denied', true, true],
    ['xNotAllowedError', false, false],
    [Object.assign(new Error('no mic'), { name: 'NotFoundError' }), false, true],
  ])('%p → mic denied %p, media env %p', (value, denied, env) => {
    expect(isMicPermissionDeniedError(value)).toBe(denied);
    expect(isClientMediaEnvironmentError(value)).toBe(env);
  });
});
