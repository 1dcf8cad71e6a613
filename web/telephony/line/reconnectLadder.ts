// The SIP line's reconnect ladder: the attempt index, the jittered delays, the network check before an attempt
// is armed, and the one report of an exhausted ladder.
import { report, setTag } from '../diagnostics/telemetry';
import type { SipLog, SipStatus } from '../types';
import { RECONNECT_LADDER_S, MAX_RECONNECT_ATTEMPTS, SUSTAINED_RETRY_MS, EXHAUSTED_DETAIL, type NetState } from './sipLineRules';

export interface LadderHost {
  log: SipLog;
  setStatus: (s: SipStatus) => void;
  setErrorDetail: (d: string | null) => void;
  fetchNet: () => Promise<NetState>;
  random: () => number;
  shouldConnect: () => boolean;
  disposed: () => boolean;
  /** An attempt whose delay ran out. */
  start: () => void;
}

export class ReconnectLadder {
  private index = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private netCheckInFlight = false;
  private exhaustionReported = false;

  constructor(private readonly h: LadderHost) {}

  get attempt(): number {
    return this.index;
  }

  /** A reconnect timer is armed. */
  get armed(): boolean {
    return !!this.timer;
  }

  /** The network check before an attempt is under way. */
  get checking(): boolean {
    return this.netCheckInFlight;
  }

  /** The line registered: a fresh ladder, and a later exhaustion is reported again. */
  registered(): void {
    this.index = 0;
    this.exhaustionReported = false;
  }

  /** The next attempt waits at least the given step (a 429 asks for patience). */
  holdAt(step: number): void {
    this.index = Math.max(this.index, step);
  }

  /** Takes the next step of the ladder for a retry that keeps its agent; answers the step taken. */
  climb(): number {
    const n = this.index;
    if (n < MAX_RECONNECT_ATTEMPTS) this.index = n + 1;
    return n;
  }

  cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.netCheckInFlight = false;
  }

  /** Cancels what is armed; the next attempt waits the first step again. */
  startOver(): void {
    this.index = 0;
    this.cancel();
  }

  reportExhaustion(trigger: string): void {
    setTag('sipLadderExhausted', 'true');
    if (this.exhaustionReported) return;
    this.exhaustionReported = true;
    report('SIP reconnect exhausted — client unregistered', {
      level: 'error',
      fingerprint: ['sip-reconnect-exhausted'],
      tags: { sipPhase: 'reconnect-exhausted', gaveUpTrigger: trigger },
    });
  }

  schedule(): void {
    if (this.timer || this.netCheckInFlight || this.h.disposed()) return;
    const n = this.index;
    if (n >= MAX_RECONNECT_ATTEMPTS) {
      this.h.log('reconnect.maxAttemptsReached');
      this.reportExhaustion('reconnect-ladder');
      this.h.setStatus('failed');
      this.h.setErrorDetail(EXHAUSTED_DETAIL);
    }
    const base = n >= MAX_RECONNECT_ATTEMPTS ? SUSTAINED_RETRY_MS : RECONNECT_LADDER_S[Math.min(n, 5)] * 1000;
    const delay = Math.round(base * (1 + 0.25 * this.h.random()));
    if (n < MAX_RECONNECT_ATTEMPTS) this.index = n + 1;
    const arm = (event: string) => {
      this.h.log(event, { attempt: n + 1, delay });
      this.timer = setTimeout(() => {
        this.timer = null;
        if (this.h.shouldConnect()) this.h.start();
      }, delay);
    };
    this.netCheckInFlight = true;
    this.h.fetchNet().then(
      (net) => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        if (net.isConnected === false) this.h.log('reconnect.noNetwork.deferred');
        else arm(n >= MAX_RECONNECT_ATTEMPTS ? 'reconnect.sustained.schedule' : 'reconnect.schedule');
      },
      () => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        arm('reconnect.netInfoError.schedule');
      },
    );
  }
}
