// Test support: the provider's published state kept by the real reducer outside React, with one dispatch
// for the engine and the controls and a listener that hears every result.
import type { Ref } from '../line/lineReadiness';
import { initialSipState, sipStateReducer, type SipDispatch } from '../sipState';
import type { SipState } from '../types';

export function publishedState(onChange: (state: SipState, previous: SipState) => void = () => undefined): {
  stateRef: Ref<SipState>;
  dispatch: SipDispatch;
} {
  const stateRef: Ref<SipState> = { current: initialSipState };
  const dispatch: SipDispatch = (event) => {
    const previous = stateRef.current;
    stateRef.current = sipStateReducer(previous, event);
    onChange(stateRef.current, previous);
  };
  return { stateRef, dispatch };
}
