import { confidenceText, dueText, followUpCallLabel, markDoneFailureMessage } from './followUpText';

describe('follow-up texts', () => {
  it.each([
    [0.876, '88%'],
    [0, '0%'],
    [1, '100%'],
    [undefined, null],
    ['0.5', null],
  ])('confidence %p → %p', (v, want) => expect(confidenceText(v)).toBe(want));

  it('prints a due date only when it parses', () => {
    expect(dueText('next Tuesday-ish')).toBeNull();
    expect(dueText(null)).toBeNull();
    expect(dueText('2026-01-06T15:00:00Z', 'en-US')).toMatch(/^Due Tue, Jan 6, \d{1,2}:00\s?[AP]M$/);
  });

  it.each([
    [{ callCaller: '+15125550123', callCallee: '1001', callUniqueid: 'cdr_1' }, '+1 (512) 555-0123'],
    [{ callCaller: null, callCallee: '5125550123', callUniqueid: 'cdr_1' }, '(512) 555-0123'],
    [{ callCaller: null, callCallee: null, callUniqueid: 'cdr_1001_01' }, 'Cdr 1001 01'],
    [{ callCaller: null, callCallee: null, callUniqueid: '' }, 'Call'],
  ])('call label %#', (row, want) => expect(followUpCallLabel(row)).toBe(want));

  it.each([
    [new Error('Follow-up not found'), 'Follow-up not found'],
    [new Error('HTTP 500'), 'Please try again.'],
    [new Error(''), 'Please try again.'],
    ['boom', 'Please try again.'],
  ])('failure message %#', (e, want) => expect(markDoneFailureMessage(e)).toBe(want));
});
