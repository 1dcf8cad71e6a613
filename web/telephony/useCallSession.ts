// The call engine as the provider publishes it: one CallEngine per provider instance, its operations bound
// once so context consumers see stable functions, disposed with the provider.
import { useEffect, useMemo, useRef } from 'react';
import type { Invitation, Session } from 'sip.js';

import { CallEngine } from './calls/callEngine';
import type { EngineDeps, EngineSlots } from './calls/callEngineShared';
import type { SipDispatch } from './sipState';
import type { CallSessionIds, SipLog } from './types';

export interface CallSessionOperations {
  makeCall: (number: string) => Promise<void>;
  hangup: () => void;
  declineInbound: (reason?: 'unanswered') => void;
  answer: () => Promise<void>;
  getCallSessionIds: () => CallSessionIds;
  clearPendingPreInviteLatches: () => void;
  disarmTeardownInFlight: () => void;
  isLocalAcceptInFlight: () => boolean;
  endRingingInboundLocally: (options?: { cancelSentAt?: number }) => boolean;
  hasOutboundSession: () => boolean;
  /** The user agent's incoming-INVITE callback. */
  handleInvite: (invitation: Invitation) => void;
  wireSessionEvents: (session: Session) => void;
  /** Whether the call just placed is still on once the edge or the far end first answered (or limitMs passed). */
  whenOutboundHeard: (limitMs: number) => Promise<boolean>;
  acceptPendingEndActive: () => Promise<void>;
  acceptPendingHoldActive: (options?: { keepHeldOnActiveEnd?: boolean }) => Promise<void>;
  declinePending: (reason?: 'unanswered') => void;
  endHeldCall: () => void;
  keepHeldCallOnActiveEnd: () => void;
}

export function useCallSession(slots: EngineSlots, dispatch: SipDispatch, log: SipLog, deps: EngineDeps): CallSessionOperations {
  const ref = useRef<CallEngine | null>(null);
  if (!ref.current) ref.current = new CallEngine(slots, dispatch, log, deps);
  const engine = ref.current;
  useEffect(() => () => engine.dispose(), [engine]);
  return useMemo(
    () => ({
      makeCall: (number: string) => engine.makeCall(number),
      hangup: () => engine.hangup(),
      declineInbound: (reason?: 'unanswered') => engine.declineInbound(reason),
      answer: () => engine.answer(),
      getCallSessionIds: () => engine.getCallSessionIds(),
      clearPendingPreInviteLatches: () => engine.clearPendingPreInviteLatches(),
      disarmTeardownInFlight: () => engine.disarmTeardownInFlight(),
      isLocalAcceptInFlight: () => engine.isLocalAcceptInFlight(),
      endRingingInboundLocally: (options?: { cancelSentAt?: number }) => engine.endRingingInboundLocally(options),
      hasOutboundSession: () => engine.hasOutboundSession(),
      handleInvite: (invitation: Invitation) => engine.handleInvite(invitation),
      wireSessionEvents: (session: Session) => engine.wireSessionEvents(session),
      whenOutboundHeard: (limitMs: number) => engine.whenOutboundHeard(limitMs),
      acceptPendingEndActive: () => engine.acceptPendingEndActive(),
      acceptPendingHoldActive: (options?: { keepHeldOnActiveEnd?: boolean }) => engine.acceptPendingHoldActive(options),
      declinePending: (reason?: 'unanswered') => engine.declinePending(reason),
      endHeldCall: () => engine.endHeldCall(),
      keepHeldCallOnActiveEnd: () => engine.keepHeldCallOnActiveEnd(),
    }),
    [engine],
  );
}
