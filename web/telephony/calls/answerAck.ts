// The caller's ACK of an incoming call's answer. Until it arrives the call's first INVITE transaction is
// still open, and a re-INVITE sent then (hold pressed the moment the call was answered, the transfer
// screen's hold) crosses it: SIP.js ends the call with 488 once that ACK lands, or the caller never takes
// the re-INVITE's own ACK. A slow far end or a loaded machine makes that moment last.
import { SessionState, type Session } from 'sip.js';

const awaited = new WeakMap<Session, { acked: Promise<void>; settle: () => void }>();

/** From now on the session's re-INVITEs wait for the caller's ACK, or for the call's end. */
export function expectAnswerAck(session: Session): void {
  if (awaited.has(session)) return;
  let settle = () => undefined as void;
  const acked = new Promise<void>((resolve) => (settle = resolve));
  awaited.set(session, { acked, settle });
  session.stateChange.addListener((state) => {
    if (state === SessionState.Terminated) settle();
  });
}

/** An ACK arrived in the session's dialog. */
export function noteAnswerAck(session: Session): void {
  awaited.get(session)?.settle();
}

/** Resolves once a re-INVITE may go out: at once for a call placed here or whose answer was acknowledged. */
export function untilAnswerAcked(session: Session): Promise<void> {
  return awaited.get(session)?.acked ?? Promise.resolve();
}
