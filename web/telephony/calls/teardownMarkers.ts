// Two short-lived marks of a call that ended here: the engine's own teardown (a decline that follows only
// echoes it) and a ringing call dropped for a native call screen (an answer that follows comes too late).
import { TEARDOWN_IN_FLIGHT_TTL_MS } from './wake/preInvite';

/** A flag that falls back to false TEARDOWN_IN_FLIGHT_TTL_MS after its latest set. */
class ExpiringMark {
  on = false;
  private timer: ReturnType<typeof setTimeout> | null = null;

  set(): void {
    this.on = true;
    this.stopTimer();
    this.timer = setTimeout(() => {
      this.on = false;
      this.timer = null;
    }, TEARDOWN_IN_FLIGHT_TTL_MS);
  }

  stopTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}

export class TeardownMarkers {
  private readonly teardown = new ExpiringMark();
  private readonly ringingEnded = new ExpiringMark();

  get teardownInFlight(): boolean {
    return this.teardown.on;
  }

  get ringingEndedElsewhere(): boolean {
    return this.ringingEnded.on;
  }

  markTeardown(): void {
    this.teardown.set();
  }

  markRingingEndedElsewhere(): void {
    this.ringingEnded.set();
  }

  clear(): void {
    this.teardown.on = false;
    this.ringingEnded.on = false;
    this.dispose();
  }

  dispose(): void {
    this.teardown.stopTimer();
    this.ringingEnded.stopTimer();
  }
}
