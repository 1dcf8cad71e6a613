// The telephony state the provider publishes, in one record, and the events that change it: the line's
// status, the current call, its consult leg, the waiting and the held call. The reducer is a plain
// function; the provider keeps its result as component state and hands the engine and the in-call
// controls one dispatch, with the latest result for what they read back between renders.
import { useCallback, useReducer, useRef } from 'react';

import type { Ref } from './line/lineReadiness';
import type { CallContext, CallDirection, PendingCall, SipState, SipStatus } from './types';

export const initialSipState: SipState = {
  sipStatus: 'idle',
  sipErrorDetail: null,
  callState: 'idle',
  remoteParty: null,
  remoteNumber: null,
  callContext: null,
  isMuted: false,
  isSpeaker: false,
  isOnHold: false,
  isHoldChanging: false,
  direction: null,
  callStartedAt: null,
  consultState: 'idle',
  consultRemoteParty: '',
  pendingCall: null,
  heldRemoteParty: '',
  hasHeldCall: false,
  awaitingLine: false,
};

export type SipEvent =
  | { type: 'lineStatusChanged'; status: SipStatus }
  | { type: 'lineErrorChanged'; detail: string | null }
  | { type: 'lineWaitStarted' }
  | { type: 'lineWaitEnded' }
  | { type: 'outgoingCallStarted'; party: string; number: string | null }
  | { type: 'incomingCallRang'; party: string; number: string | null; context: CallContext | null }
  | { type: 'callRang' }
  /** The far end named who answers (a provisional or final response, a re-INVITE); no number keeps the one shown. */
  | { type: 'remoteIdentityLearned'; party: string; number?: string }
  | { type: 'callEstablished' }
  | { type: 'callEndingStarted' }
  /** The call is over: the state is back to idle. */
  | { type: 'callEnded' }
  /** The call went before it was up (the INVITE could not be sent, a ringing call dropped here): its party goes. */
  | { type: 'callDropped' }
  /** A Replaces INVITE took the current call's place. */
  | { type: 'callReplaced'; party: string; number: string | null; context: CallContext | null }
  | { type: 'replacementFailed'; party: string; number: string | null }
  /** An established call is the current one again (promoted, restored after a failed referral or answer). */
  | { type: 'earlierCallResumed'; party: string | null; number: string | null; context: CallContext | null; direction: CallDirection }
  | { type: 'holdChanged'; onHold: boolean }
  | { type: 'holdChangeStarted' }
  | { type: 'holdChangeFinished' }
  | { type: 'muteChanged'; muted: boolean }
  | { type: 'speakerChanged'; on: boolean }
  | { type: 'callWaitingArrived'; call: PendingCall }
  | { type: 'waitingCallGone' }
  /** Hold-and-answer: the current call went on hold behind the waiting one. */
  | { type: 'callParked'; heldParty: string }
  | { type: 'heldCallGone' }
  /** The current and the held call changed places; the party texts go with their calls. */
  | { type: 'callsSwapped'; number: string | null; context: CallContext | null }
  | { type: 'consultStarted'; party: string }
  | { type: 'consultRang' }
  | { type: 'consultEstablished' }
  | { type: 'consultEndingStarted' }
  | { type: 'consultEnded' }
  | { type: 'callClockChanged'; startedAt: number | null };

export type SipDispatch = (event: SipEvent) => void;

/** The state with `patch` applied; the same object when nothing changes, so nobody renders for it. */
function apply(state: SipState, patch: Partial<SipState>): SipState {
  const keys = Object.keys(patch) as Array<keyof SipState>;
  if (keys.every((k) => Object.is(state[k], patch[k]))) return state;
  return { ...state, ...patch };
}

const NO_PARTY = { remoteParty: null, remoteNumber: null, callContext: null, direction: null } as const;

export function sipStateReducer(state: SipState, event: SipEvent): SipState {
  switch (event.type) {
    case 'lineStatusChanged':
      return apply(state, { sipStatus: event.status });
    case 'lineErrorChanged':
      return apply(state, { sipErrorDetail: event.detail });
    case 'lineWaitStarted':
      return apply(state, { awaitingLine: true });
    case 'lineWaitEnded':
      return apply(state, { awaitingLine: false });
    case 'outgoingCallStarted':
      return apply(state, {
        remoteParty: event.party,
        remoteNumber: event.number,
        callContext: null,
        direction: 'outbound',
        callState: 'initiating',
      });
    case 'incomingCallRang':
      return apply(state, {
        remoteParty: event.party,
        remoteNumber: event.number,
        callContext: event.context,
        direction: 'inbound',
        callState: 'ringing',
      });
    case 'callRang':
      return apply(state, { callState: 'ringing' });
    case 'remoteIdentityLearned':
      return apply(state, { remoteParty: event.party, remoteNumber: event.number ?? state.remoteNumber });
    case 'callEstablished':
      return apply(state, { callState: 'established' });
    case 'callEndingStarted':
      return apply(state, { callState: 'terminating' });
    case 'callEnded':
      return apply(state, { ...NO_PARTY, callState: 'idle', isMuted: false, isSpeaker: false, isOnHold: false });
    case 'callDropped':
      return apply(state, { ...NO_PARTY, callState: 'idle' });
    case 'callReplaced':
      return apply(state, { remoteParty: event.party, remoteNumber: event.number, callContext: event.context, direction: 'inbound' });
    case 'replacementFailed':
      return apply(state, { remoteParty: event.party, remoteNumber: event.number, callState: 'established' });
    case 'earlierCallResumed':
      return apply(state, {
        remoteParty: event.party,
        remoteNumber: event.number,
        callContext: event.context,
        direction: event.direction,
        callState: 'established',
      });
    case 'holdChanged':
      return apply(state, { isOnHold: event.onHold });
    case 'holdChangeStarted':
      return apply(state, { isHoldChanging: true });
    case 'holdChangeFinished':
      return apply(state, { isHoldChanging: false });
    case 'muteChanged':
      return apply(state, { isMuted: event.muted });
    case 'speakerChanged':
      return apply(state, { isSpeaker: event.on });
    case 'callWaitingArrived':
      return apply(state, { pendingCall: event.call });
    case 'waitingCallGone':
      return apply(state, { pendingCall: null });
    case 'callParked':
      return apply(state, { heldRemoteParty: event.heldParty, hasHeldCall: true, isOnHold: false });
    case 'heldCallGone':
      return apply(state, { heldRemoteParty: '', hasHeldCall: false });
    case 'callsSwapped':
      return apply(state, {
        remoteParty: state.heldRemoteParty || null,
        heldRemoteParty: state.remoteParty ?? '',
        remoteNumber: event.number,
        callContext: event.context,
        isOnHold: false,
      });
    case 'consultStarted':
      return apply(state, { consultRemoteParty: event.party, consultState: 'initiating' });
    case 'consultRang':
      return apply(state, { consultState: 'ringing' });
    case 'consultEstablished':
      return apply(state, { consultState: 'established' });
    case 'consultEndingStarted':
      return apply(state, { consultState: 'terminating' });
    case 'consultEnded':
      return apply(state, { consultState: 'idle', consultRemoteParty: '' });
    case 'callClockChanged':
      return apply(state, { callStartedAt: event.startedAt });
  }
}

/**
 * The state as component state, and one dispatch that also keeps the latest result: the engine reads back
 * what it published (a swap right after a party change reads the new text) before the next render.
 */
export function useSipState(): { state: SipState; dispatch: SipDispatch; latest: Ref<SipState> } {
  const [state, dispatchToReact] = useReducer(sipStateReducer, initialSipState);
  const latest = useRef(state) as Ref<SipState>;
  const dispatch = useCallback(
    (event: SipEvent) => {
      latest.current = sipStateReducer(latest.current, event);
      dispatchToReact(event);
    },
    [latest],
  );
  return { state, dispatch, latest };
}
