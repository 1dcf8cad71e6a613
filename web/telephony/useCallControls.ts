// The in-call operations as the provider publishes them: one CallControls and one TransferControls per
// provider instance, their methods bound once so context consumers see stable functions.
import { useMemo, useRef } from 'react';

import { CallControls, type ControlDeps, type ControlSlots } from './calls/callOperations';
import { TransferControls } from './calls/transfer';
import type { SipDispatch } from './sipState';
import type { SipLog } from './types';

export interface CallControlOperations {
  toggleMute: () => void;
  toggleSpeaker: () => void;
  sendDtmf: (digits: string) => void;
  switchInputDeviceLive: (deviceId: string) => Promise<void>;
  toggleHold: () => Promise<void>;
  swapCalls: () => Promise<void>;
  beginTransferHold: () => Promise<void>;
  endTransferHold: () => Promise<void>;
  blindTransfer: (target: string) => Promise<void>;
  startConsult: (target: string) => Promise<void>;
  cancelConsult: () => Promise<void>;
  completeAttendedTransfer: () => Promise<boolean>;
}

export function useCallControls(slots: ControlSlots, dispatch: SipDispatch, log: SipLog, deps: ControlDeps): CallControlOperations {
  const ref = useRef<{ controls: CallControls; transfers: TransferControls } | null>(null);
  if (!ref.current) {
    const controls = new CallControls(slots, dispatch, log, deps);
    ref.current = { controls, transfers: new TransferControls(controls) };
  }
  const { controls, transfers } = ref.current;
  return useMemo(
    () => ({
      toggleMute: () => controls.toggleMute(),
      toggleSpeaker: () => controls.toggleSpeaker(),
      sendDtmf: (digits: string) => controls.sendDtmf(digits),
      switchInputDeviceLive: (deviceId: string) => controls.switchInputDeviceLive(deviceId),
      toggleHold: () => controls.toggleHold(),
      swapCalls: () => controls.swapCalls(),
      beginTransferHold: () => transfers.beginTransferHold(),
      endTransferHold: () => transfers.endTransferHold(),
      blindTransfer: (target: string) => transfers.blindTransfer(target),
      startConsult: (target: string) => transfers.startConsult(target),
      cancelConsult: () => transfers.cancelConsult(),
      completeAttendedTransfer: () => transfers.completeAttendedTransfer(),
    }),
    [controls, transfers],
  );
}
