// The native call-screen provider in its desktop form: there is no native call screen here, so
// it starts nothing and answers {activeCallUuid: null}. Exports: CallKitProvider, useCallKit.
import React, { createContext, useContext } from 'react';

export interface CallKitContextValue {
  activeCallUuid: string | null;
}

const value: CallKitContextValue = { activeCallUuid: null };
const CallKitContext = createContext<CallKitContextValue>(value);

export function CallKitProvider({ children }: { children?: React.ReactNode }) {
  return <CallKitContext.Provider value={value}>{children}</CallKitContext.Provider>;
}

export const useCallKit = (): CallKitContextValue => useContext(CallKitContext);
