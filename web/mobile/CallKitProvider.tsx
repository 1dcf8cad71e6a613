// The native call-screen provider in its desktop form: there is no native call screen here, so it
// starts nothing, answers {activeCallUuid: null} and keeps its audio-interruption hold switched
// off.
import React, { createContext, useContext } from 'react';

import { useSip } from '../telephony';
import { useAudioInterruptionHold } from './audioInterruption';

export const AUDIO_MODE_RELEASE_RECHECK_MS = 1_500;
export const CALLKIT_ACTION_PAIR_MS = 400;

export interface CallKitContextValue {
  activeCallUuid: string | null;
}

const value: CallKitContextValue = { activeCallUuid: null };
const CallKitContext = createContext<CallKitContextValue>(value);

export function CallKitProvider({ children }: { children?: React.ReactNode }) {
  const sip = useSip();
  useAudioInterruptionHold({
    enabled: false,
    inCall: sip.callState !== 'idle',
    established: sip.callState === 'established',
    isOnHold: sip.isOnHold,
    // No operating-system call ids exist here, so only a waiting call makes a call ineligible.
    isEligible: () => !sip.pendingCall,
    setHold: (hold) => {
      if (sip.isOnHold !== hold) void sip.toggleHold();
    },
  });
  return <CallKitContext.Provider value={value}>{children}</CallKitContext.Provider>;
}

export const useCallKit = (): CallKitContextValue => useContext(CallKitContext);
