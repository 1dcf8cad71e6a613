// Two short-lived marks of a call that ended here: the engine's own teardown (a decline that follows only
// echoes it) and a ringing call dropped for a native call screen (an answer that follows comes too late).
import { TEARDOWN_IN_FLIGHT_TTL_MS } from './wake/preInvite';

export class TeardownMarkers {
  private teardown = false;
  private teardownTimer: ReturnType<typeof setTimeout> | null = null;
  private ringingEnded = false;
  private ringingEndedTimer: ReturnType<typeof setTimeout> | null = null;

  get teardownInFlight(): boolean {
    return this.teardown;
  }

  get ringingEndedElsewhere(): boolean {
    return this.ringingEnded;
  }

  markTeardown(): void {
    this.teardown = true;
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    this.teardownTimer = setTimeout(() => {
      this.teardown = false;
      this.teardownTimer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
  }

  markRingingEndedElsewhere(): void {
    this.ringingEnded = true;
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    this.ringingEndedTimer = setTimeout(() => {
      this.ringingEnded = false;
      this.ringingEndedTimer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
  }

  clear(): void {
    this.teardown = false;
    this.ringingEnded = false;
    this.dispose();
  }

  dispose(): void {
    if (this.teardownTimer) clearTimeout(this.teardownTimer);
    if (this.ringingEndedTimer) clearTimeout(this.ringingEndedTimer);
    this.teardownTimer = null;
    this.ringingEndedTimer = null;
  }
}
