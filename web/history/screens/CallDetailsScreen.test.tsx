import React from 'react';

import { recentCallsKey } from '../queries/calls';
import { answerRequests, apiError, stand } from '../testing/servicesStandIn';
import { cleanup, newClient, renderWithClient, settle } from '../testing/render';
import CallDetailsScreen from './CallDetailsScreen';

jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../services', () => require('../testing/servicesStandIn').services);
jest.mock('expo-av', () => ({ Audio: { Sound: { createAsync: jest.fn() } } }));
const mockRouter = { push: jest.fn(), back: jest.fn(), replace: jest.fn(), canGoBack: () => true };
let mockParams: Record<string, unknown> = {};
jest.mock('expo-router', () => ({ useRouter: () => mockRouter, useLocalSearchParams: () => mockParams }));

const RECORDED = {
  id: 'cdr_1',
  callId: 'pbx.77',
  direction: 'inbound',
  billsec: 185,
  callDate: '2026-01-05T14:30:00.000Z',
  src: '+15125550123',
  dst: '1001',
  remoteParty: '+15125550123',
  callType: 'voice',
  recordingPath: 'r.wav',
  sentimentLabel: 'positive',
  callerNameResolved: 'Maria Lopez',
  callerNameSource: 'cnam',
};
const MISSED = {
  id: 'cdr_2',
  direction: 'inbound',
  billsec: 0,
  callDate: '2026-01-05T12:00:00Z',
  src: '1002',
  dst: '1001',
  callType: 'voice',
  recordingPath: null,
};

afterEach(cleanup);
beforeEach(() => {
  jest.clearAllMocks();
  stand.callState = 'idle';
  stand.favorites.clear();
});

const paths = () => stand.request.mock.calls.map((c) => c[0]);

describe('call details', () => {
  it('finds a record by its second id in the cached list without a request', async () => {
    mockParams = { id: 'pbx.77' };
    answerRequests([
      [/insights$/, { data: { status: 'completed', sentiment: { label: 'neutral' } } }],
      [/follow-ups$/, { data: { followUps: [] } }],
      [/phone-access/, { data: { phones: [] } }],
    ]);
    const client = newClient();
    client.setQueryData(recentCallsKey('org_acme'), { records: [MISSED, RECORDED], degraded: false });
    const r = await renderWithClient(<CallDetailsScreen />, client);
    expect(paths().filter((p) => /my\/cdrs/.test(p))).toEqual([]);
    expect(r.text()).toContain('Maria Lopez');
    expect(r.text()).toContain('Inbound \u00B7 Voice');
    expect(r.text()).toContain('3m 5s');
    expect(r.text()).toContain('Carrier CNAM');
    // The insights' sentiment wins over the record's own label.
    expect(r.text()).toContain('neutral');
    expect(r.text()).toContain('No follow-ups captured from this call.');
    expect(r.text()).not.toContain('Send SMS');
  });

  it('falls back to the last 200 records after a 404 and shows an unanswered call', async () => {
    mockParams = { id: ['cdr_2', 'other'] };
    answerRequests([
      [/my\/cdrs\/cdr_2$/, () => Promise.reject(apiError(404, 'CDR_NOT_FOUND'))],
      [/my\/cdrs\?limit=200$/, { data: { records: [MISSED] } }],
      [/phone-access/, { data: { phones: [{ messagingEnabled: true, isActive: true }] } }],
    ]);
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.text()).toContain('Missed \u00B7 Voice');
    expect(r.text()).toContain('No answer');
    expect(r.text()).toContain('Bob Baker');
    await r.press('Send SMS');
    expect(mockRouter.push).toHaveBeenCalledWith({ pathname: '/new-message', params: { to: '1002' } });
    await r.press('Call Back');
    expect(stand.makeCall).toHaveBeenCalledWith('1002');
  });

  it.each([
    ['nothing found', { data: { records: [] } }, 'Call not found', "This call isn't in your call history."],
    [
      'nothing found in a degraded list',
      { data: { records: [], degraded: true } },
      "Couldn't load this call",
      "We can't reach your phone system right now.",
    ],
  ])('after a 404 with %s', async (_n, list, title, body) => {
    mockParams = { id: 'x' };
    answerRequests([
      [/my\/cdrs\/x$/, () => Promise.reject(apiError(404))],
      [/limit=200/, list],
    ]);
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.text()).toContain(title);
    expect(r.text()).toContain(body);
  });

  it('offers a retry after a server failure and finds the call on retry', async () => {
    mockParams = { id: 'cdr_2' };
    let fail = true;
    answerRequests([
      [/my\/cdrs\/cdr_2$/, () => (fail ? Promise.reject(apiError(502)) : { data: { record: MISSED } })],
      [/phone-access/, { data: {} }],
    ]);
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.text()).toContain("Couldn't load this call");
    expect(r.text()).toContain('Check your connection and try again.');
    fail = false;
    await r.press('Try again');
    await settle();
    expect(r.text()).toContain('No answer');
  });

  it('refuses an id that is no call id without asking the service', async () => {
    mockParams = { id: '../x' };
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.text()).toContain('Call not found');
    expect(stand.request).not.toHaveBeenCalled();
  });

  it('hides the sentiment and blocks playback when the insights are refused', async () => {
    mockParams = { id: 'cdr_1' };
    answerRequests([
      [/my\/cdrs\/cdr_1$/, { data: { record: RECORDED } }],
      [/insights$/, () => Promise.reject(apiError(403, 'CDR_ACCESS_DENIED'))],
      [/follow-ups$/, () => Promise.reject(apiError(403, 'FEATURE_NOT_ENABLED'))],
      [/phone-access/, { data: {} }],
    ]);
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.text()).not.toContain('Sentiment');
    expect(r.text()).toContain("You don't have access to this recording.");
    expect(r.byLabel('Play recording')?.getAttribute('aria-disabled')).toBe('true');
    // A refused follow-up read hides the panel.
    expect(r.text()).not.toContain('Follow-ups');
  });

  it('dims call back during a call and toggles the number as a favourite', async () => {
    mockParams = { id: 'cdr_2' };
    stand.callState = 'established';
    answerRequests([
      [/my\/cdrs\/cdr_2$/, { data: { record: MISSED } }],
      [/phone-access/, { data: {} }],
    ]);
    const r = await renderWithClient(<CallDetailsScreen />);
    expect(r.byLabel('Call Back')?.getAttribute('aria-disabled')).toBe('true');
    await r.click(r.byLabel('Call Back'));
    expect(stand.makeCall).not.toHaveBeenCalled();
    await r.click(r.byLabel('Add to favorites'));
    expect(stand.favorites.has('1002')).toBe(true);
    expect(r.byLabel('Remove from favorites')).not.toBeNull();
  });
});
