// Two re-INVITEs that cross in one dialog (RFC 3261 §14): both ends restarting ICE after the same outage.
// The one that arrives while ours is in progress is refused with 491 Request Pending, and a re-INVITE of
// ours refused so is sent again after the RFC's wait, which differs by end so the two no longer meet.
import { Inviter, type Session } from 'sip.js';
import type { IncomingInviteRequest } from 'sip.js/lib/core';

type ReinviteEntry = { pendingReinvite?: boolean; onInviteRequest(request: IncomingInviteRequest): void };

const guarded = new WeakSet<Session>();

/**
 * SIP.js refuses a crossing re-INVITE itself only once ours has been sent. While ours is still being
 * prepared (its offer gathering candidates) it would take the far end's offer as the answer to its own,
 * fail on it and refuse it with 488, which ends a far end's ICE restart and so the call; 491 is the answer.
 */
export function refuseCrossingReinvites(session: Session): void {
  if (guarded.has(session)) return;
  guarded.add(session);
  const entry = session as unknown as ReinviteEntry;
  const handle = entry.onInviteRequest.bind(session);
  entry.onInviteRequest = (request) => {
    if (entry.pendingReinvite) request.reject({ statusCode: 491 });
    else handle(request);
  };
}

/**
 * How long to wait before sending again a re-INVITE refused with 491: the end that made the dialog's
 * Call-ID (the caller) waits 2.1 to 4 s, the other end up to 2 s, in steps of 10 ms.
 */
export function glareRetryDelayMs(session: Session, random: () => number = Math.random): number {
  const steps = (from: number, to: number) => from + Math.floor(random() * ((to - from) / 10 + 1)) * 10;
  return session instanceof Inviter ? steps(2100, 4000) : steps(0, 2000);
}
