import { Invitation, Inviter, type Session } from 'sip.js';

import { glareRetryDelayMs } from './reinviteGlare';

describe('the wait before a re-INVITE refused with 491 is sent again', () => {
  const caller = Object.create(Inviter.prototype) as Session;
  const called = Object.create(Invitation.prototype) as Session;
  it.each<[string, Session, number, number]>([
    ['the caller (it made the Call-ID), at the shortest', caller, 0, 2100],
    ['the caller, at the longest', caller, 0.9999, 4000],
    ['the called end, at the shortest', called, 0, 0],
    ['the called end, at the longest', called, 0.9999, 2000],
    ['in steps of 10 ms', called, 0.5, 1000],
  ])('%s', (_n, session, random, ms) => expect(glareRetryDelayMs(session, () => random)).toBe(ms));
});
