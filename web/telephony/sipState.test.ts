import { act, renderHook } from '@testing-library/react-native';

import { initialSipState, sipStateReducer, useSipState, type SipEvent } from './sipState';
import type { PendingCall, SipState } from './types';

const QUEUE = { context: 'queue', queue: '700' } as const;
const waitingCall = { invitation: {}, from: 'Dana (2025550143)' } as unknown as PendingCall;

/** A call to Bob on the line, held Carol behind it, a consult leg to Erin and a waiting call. */
const busy: SipState = {
  ...initialSipState,
  sipStatus: 'registered',
  callState: 'established',
  remoteParty: 'Bob (1002)',
  remoteNumber: '1002',
  callContext: QUEUE,
  isMuted: true,
  isSpeaker: true,
  isOnHold: true,
  isHoldChanging: true,
  direction: 'outbound',
  callStartedAt: 1000,
  consultState: 'established',
  consultRemoteParty: '1005',
  pendingCall: waitingCall,
  heldRemoteParty: 'Carol (1003)',
  hasHeldCall: true,
};

describe('the published state', () => {
  it.each<[string, SipState, SipEvent, Partial<SipState>]>([
    ['the line registers', initialSipState, { type: 'lineStatusChanged', status: 'registered' }, { sipStatus: 'registered' }],
    [
      'the line reports why it failed',
      initialSipState,
      { type: 'lineErrorChanged', detail: 'SIP credentials unavailable' },
      { sipErrorDetail: 'SIP credentials unavailable' },
    ],
    ['a dial waits for the line', initialSipState, { type: 'lineWaitStarted' }, { awaitingLine: true }],
    ['the wait is over', { ...initialSipState, awaitingLine: true }, { type: 'lineWaitEnded' }, { awaitingLine: false }],
    [
      'a call is placed with the caller ID withheld',
      initialSipState,
      { type: 'outgoingCallStarted', party: '3125550100', number: null },
      { callState: 'initiating', remoteParty: '3125550100', remoteNumber: null, callContext: null, direction: 'outbound' },
    ],
    [
      'a call rings in from a queue',
      initialSipState,
      { type: 'incomingCallRang', party: 'Dana (2025550143)', number: '2025550143', context: QUEUE },
      { callState: 'ringing', remoteParty: 'Dana (2025550143)', remoteNumber: '2025550143', callContext: QUEUE, direction: 'inbound' },
    ],
    ['the far end rings', { ...initialSipState, callState: 'initiating' }, { type: 'callRang' }, { callState: 'ringing' }],
    [
      'the far end names the party without a number: the number shown stays',
      busy,
      { type: 'remoteIdentityLearned', party: 'Front Desk' },
      { remoteParty: 'Front Desk' },
    ],
    [
      'the far end names party and number',
      busy,
      { type: 'remoteIdentityLearned', party: 'Front Desk (100)', number: '100' },
      { remoteParty: 'Front Desk (100)', remoteNumber: '100' },
    ],
    ['the call is up', { ...initialSipState, callState: 'ringing' }, { type: 'callEstablished' }, { callState: 'established' }],
    ['the call starts ending', busy, { type: 'callEndingStarted' }, { callState: 'terminating' }],
    [
      'the call is over: back to idle, the held, waiting and consult calls untouched',
      busy,
      { type: 'callEnded' },
      {
        callState: 'idle',
        remoteParty: null,
        remoteNumber: null,
        callContext: null,
        direction: null,
        isMuted: false,
        isSpeaker: false,
        isOnHold: false,
      },
    ],
    [
      'the call goes before it was up: its party goes, the flags stay',
      busy,
      { type: 'callDropped' },
      { callState: 'idle', remoteParty: null, remoteNumber: null, callContext: null, direction: null },
    ],
    [
      'a Replaces INVITE takes the call over',
      busy,
      { type: 'callReplaced', party: 'Erin (1005)', number: '1005', context: null },
      { remoteParty: 'Erin (1005)', remoteNumber: '1005', callContext: null, direction: 'inbound' },
    ],
    [
      'the replacement fails: the old party is back on an established call',
      { ...busy, callState: 'ringing' },
      { type: 'replacementFailed', party: 'Bob (1002)', number: '1002' },
      { remoteParty: 'Bob (1002)', remoteNumber: '1002', callState: 'established' },
    ],
    [
      'an earlier call is the current one again, with no party text',
      { ...busy, callState: 'ringing' },
      { type: 'earlierCallResumed', party: null, number: '1003', context: null, direction: 'inbound' },
      { callState: 'established', remoteParty: null, remoteNumber: '1003', callContext: null, direction: 'inbound' },
    ],
    ['the call is resumed', busy, { type: 'holdChanged', onHold: false }, { isOnHold: false }],
    ['a hold re-INVITE leaves', initialSipState, { type: 'holdChangeStarted' }, { isHoldChanging: true }],
    ['the hold re-INVITE settles', busy, { type: 'holdChangeFinished' }, { isHoldChanging: false }],
    ['the microphone is unmuted', busy, { type: 'muteChanged', muted: false }, { isMuted: false }],
    ['the speaker is switched off', busy, { type: 'speakerChanged', on: false }, { isSpeaker: false }],
    ['a second call waits', initialSipState, { type: 'callWaitingArrived', call: waitingCall }, { pendingCall: waitingCall }],
    ['the waiting call goes', busy, { type: 'waitingCallGone' }, { pendingCall: null }],
    [
      'hold-and-answer parks the call: held behind, no longer shown on hold',
      { ...busy, hasHeldCall: false, heldRemoteParty: '' },
      { type: 'callParked', heldParty: 'Bob (1002)' },
      { heldRemoteParty: 'Bob (1002)', hasHeldCall: true, isOnHold: false },
    ],
    ['the held call goes', busy, { type: 'heldCallGone' }, { heldRemoteParty: '', hasHeldCall: false }],
    [
      'a swap exchanges the party texts and takes the number and context of the call now in front',
      busy,
      { type: 'callsSwapped', number: '1003', context: null },
      { remoteParty: 'Carol (1003)', heldRemoteParty: 'Bob (1002)', remoteNumber: '1003', callContext: null, isOnHold: false },
    ],
    [
      'a swap with no party texts leaves none on either side',
      { ...busy, remoteParty: null, heldRemoteParty: '' },
      { type: 'callsSwapped', number: null, context: null },
      { remoteParty: null, heldRemoteParty: '', remoteNumber: null, callContext: null, isOnHold: false },
    ],
    [
      'a consult call is placed',
      initialSipState,
      { type: 'consultStarted', party: '1005' },
      { consultState: 'initiating', consultRemoteParty: '1005' },
    ],
    ['the consulted party rings', { ...busy, consultState: 'initiating' }, { type: 'consultRang' }, { consultState: 'ringing' }],
    ['the consulted party answers', { ...busy, consultState: 'ringing' }, { type: 'consultEstablished' }, { consultState: 'established' }],
    ['the consult call starts ending', busy, { type: 'consultEndingStarted' }, { consultState: 'terminating' }],
    ['the consult call is over', busy, { type: 'consultEnded' }, { consultState: 'idle', consultRemoteParty: '' }],
    ['another call is in front: its clock shows', busy, { type: 'callClockChanged', startedAt: 5000 }, { callStartedAt: 5000 }],
  ])('%s', (_name, from, event, changed) => {
    expect(sipStateReducer(from, event)).toEqual({ ...from, ...changed });
  });

  it.each<[string, SipState, SipEvent]>([
    ['the same status again', { ...initialSipState, sipStatus: 'registered' }, { type: 'lineStatusChanged', status: 'registered' }],
    ['idle again', initialSipState, { type: 'callEnded' }],
    ['a resume of a call not on hold', initialSipState, { type: 'holdChanged', onHold: false }],
    ['the same party named again', { ...busy }, { type: 'remoteIdentityLearned', party: 'Bob (1002)' }],
  ])('an event that changes nothing answers the same record, so nobody renders for it: %s', (_name, from, event) => {
    expect(sipStateReducer(from, event)).toBe(from);
  });

  it('never changes the record it was given', () => {
    const before = { ...busy };
    sipStateReducer(busy, { type: 'callEnded' });
    sipStateReducer(busy, { type: 'callsSwapped', number: '1003', context: null });
    expect(busy).toEqual(before);
  });
});

describe('useSipState', () => {
  it('reads back what was dispatched before the next render, and the render shows the same', () => {
    const renders: SipState[] = [];
    const { result } = renderHook(() => {
      const s = useSipState();
      renders.push(s.state);
      return s;
    });
    const { dispatch, latest } = result.current;
    const seen: Array<string | null> = [];
    act(() => {
      dispatch({ type: 'outgoingCallStarted', party: 'Bob (1002)', number: '1002' });
      dispatch({ type: 'callParked', heldParty: 'Bob (1002)' });
      dispatch({ type: 'earlierCallResumed', party: 'Carol (1003)', number: '1003', context: null, direction: 'inbound' });
      seen.push(latest.current.remoteParty, latest.current.heldRemoteParty);
      dispatch({ type: 'callsSwapped', number: '1002', context: null });
      seen.push(latest.current.remoteParty, latest.current.heldRemoteParty);
    });
    expect(seen).toEqual(['Carol (1003)', 'Bob (1002)', 'Bob (1002)', 'Carol (1003)']);
    expect(result.current.state).toEqual(latest.current);
    expect(renders.at(-1)).toBe(result.current.state);
    expect(result.current.dispatch).toBe(dispatch);
  });
});
