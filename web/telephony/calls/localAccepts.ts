// The incoming calls accepted here: a call accepted once is never accepted again, and an accept still on its
// way holds off a native call screen's drop of the ringing call until the call is up, ends or fails.
import type { Session } from 'sip.js';

export class LocalAccepts {
  private accepted = new WeakSet<Session>();
  private inFlightFor: Session | null = null;

  get inFlight(): boolean {
    return !!this.inFlightFor;
  }

  wasAccepted(session: Session): boolean {
    return this.accepted.has(session);
  }

  /** The accept of this call is being sent. */
  begin(session: Session): void {
    this.inFlightFor = session;
    this.accepted.add(session);
  }

  /** The call is up, ended or its accept failed. */
  settled(session: Session): void {
    if (this.inFlightFor === session) this.inFlightFor = null;
  }
}
