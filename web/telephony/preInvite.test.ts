import { latchMatchesInvite, preInviteAnswerTtlMs, preInviteAnswerWindowMs, resolvePreInviteLatchKey, toMatchKey } from './preInvite';

describe('latch matching', () => {
  it.each([
    [{ callId: null, callerKey: '2025550143' }, '+1 (202) 555-0143', null, true],
    [{ callId: null, callerKey: '5550143' }, '2025550143', null, true],
    [{ callId: null, callerKey: '550143' }, '2025550143', null, false],
    [{ callId: 'a', callerKey: null }, '2025550143', 'b', false],
    [{ callId: null, callerKey: '' }, '2025550143', null, true],
    [{ callId: null, callerKey: '2025550143' }, null, null, true],
  ])('%p vs %p (push %p) → %p', (latch, caller, push, out) => {
    expect(latchMatchesInvite(latch, caller, push)).toBe(out);
  });

  it('match keys and desktop windows', () => {
    expect(toMatchKey('+1 (202) 555-0143')).toBe('2025550143');
    expect(toMatchKey('+44 20 7946 0958')).toBe('442079460958');
    expect(resolvePreInviteLatchKey()).toEqual({ callId: null, callerKey: null });
    expect(preInviteAnswerTtlMs()).toBe(163000);
    expect([preInviteAnswerWindowMs(1), preInviteAnswerWindowMs(30), preInviteAnswerWindowMs(301), preInviteAnswerWindowMs('x')]).toEqual([
      35000, 46000, 163000, 163000,
    ]);
  });
});
