// The SIP line's TURN refresh: new media servers for the agent before the old ones lapse, a late first answer
// applied when it comes, and the back-off after failures. New servers reach only calls set up afterwards.
import type { UserAgent } from 'sip.js';
import type { SipLog, TurnCredentials } from '../types';
import {
  TURN_RETRY_BACKOFF_MS,
  TURN_UNCONFIGURED_RECHECK_MS,
  isTurnUnavailable,
  turnRefreshDelayMs,
  applyIceServersToUa,
  type TurnOutcome,
} from './sipLineRules';

export interface TurnRefreshHost {
  log: SipLog;
  getTurnCredentials: () => Promise<TurnCredentials>;
  /** The line's generation: a refresh armed under an older one does nothing. */
  generation: () => number;
  /** The agent in the line's slot. */
  agent: () => UserAgent | null;
}

export class TurnRefresh {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly h: TurnRefreshHost) {}

  get armed(): boolean {
    return !!this.timer;
  }

  cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  /** Arms the first refresh of an agent from what its start learnt about TURN. */
  scheduleFirst(gen: number, turn: TurnOutcome): void {
    if (turn.kind === 'ok') this.arm(gen, turnRefreshDelayMs(turn.value.ttl), 0);
    else if (turn.kind === 'unconfigured') this.arm(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
    else if (turn.kind === 'failed') this.arm(gen, TURN_RETRY_BACKOFF_MS[0], 1);
    else {
      void turn.pending.then((late) => {
        if (gen !== this.h.generation()) return;
        if (late.kind === 'ok' && applyIceServersToUa(this.h.agent(), late.value.iceServers)) {
          this.h.log('turn.late.applied');
          this.arm(gen, turnRefreshDelayMs(late.value.ttl), 0);
        } else if (late.kind === 'unconfigured') this.arm(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
        else this.arm(gen, TURN_RETRY_BACKOFF_MS[0], 1);
      });
    }
  }

  private arm(gen: number, delay: number, failures: number): void {
    this.cancel();
    const ua = this.h.agent();
    this.timer = setTimeout(() => {
      this.timer = null;
      if (gen !== this.h.generation() || this.h.agent() !== ua || !ua) return;
      this.h.getTurnCredentials().then(
        (value) => {
          if (gen !== this.h.generation() || this.h.agent() !== ua) return;
          if (value && Array.isArray(value.iceServers) && value.iceServers.length > 0 && applyIceServersToUa(ua, value.iceServers)) {
            this.h.log('turn.refreshed');
            this.arm(gen, turnRefreshDelayMs(value.ttl), 0);
          } else {
            this.arm(gen, TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
          }
        },
        (e) => {
          if (gen !== this.h.generation() || this.h.agent() !== ua) return;
          this.h.log('turn.refreshFailed');
          this.arm(gen, isTurnUnavailable(e) ? TURN_UNCONFIGURED_RECHECK_MS : TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
        },
      );
    }, delay);
  }
}
