import { callEndReason, parseQ850Cause, sipRejectUserAlert } from './sipAnswers';

describe('end reasons and alerts', () => {
  it.each([
    [487, [], null],
    [600, [], { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' }],
    [486, [], { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' }],
    [500, [], { title: 'Call failed', message: 'Server error. Try again.' }],
    [503, [], { title: 'Call failed', message: 'Service unavailable. Try again shortly.' }],
    [
      403,
      ['Q.850;cause=17;text="User busy"'],
      { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' },
    ],
    [401, [], { title: 'Call failed', message: 'Authentication failed. Please try again.' }],
    [403, [], { title: 'Call failed', message: 'Call could not be completed.' }],
    [480, [], { title: 'Unavailable' }],
    [484, [], { title: 'Number not found' }],
    [603, [], { title: 'Declined' }],
  ])('%p with %p', (status, reasons, alert) => {
    expect(sipRejectUserAlert(status, reasons)).toEqual(alert);
  });

  it('finds a Q.850 cause after a SIP cause and another parameter, with spaces around "="', () => {
    expect(parseQ850Cause('SIP;cause=200;text="x", Q.850 ; text="busy" ; cause = 17')).toBe(17);
    expect(callEndReason(403, ['SIP;cause=200, Q.850;cause=21'])).toBe('declined');
    expect(parseQ850Cause('SIP;cause=486')).toBeNull();
  });
});
