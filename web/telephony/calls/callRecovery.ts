// The current call's recovery: the watchdogs armed on it, the transport loss under it, and a call whose
// signalling path died while its media flows (an orphaned dialog), moved onto the line's agent once that
// one is up again or ended here.
import { SessionState, type Session, type UserAgent } from 'sip.js';
import { onSipLineHealthChange, onSipTransportLost } from '../line/lineReadiness';
import { startIceWatchdog, type HoldModifiers, type WatchdogHost } from '../recovery/iceRestart';
import { firstAudioReceiver, startMediaStallWatchdog } from '../recovery/mediaStall';
import { moveDialogTo } from '../recovery/rehome';
import { forceTerminated, handleTransportLoss, type TransportLossHost } from '../recovery/transportLoss';
import { report } from '../diagnostics/telemetry';

/** What a transport loss reads of the calls, less the orphan bookkeeping this part keeps itself. */
type CallsHost = Omit<TransportLossHost, 'orphan' | 'endOrphanLocally'>;

export interface RecoveryHost extends CallsHost {
  agent: () => UserAgent | null;
  holdModifiers?: HoldModifiers;
  /** A watchdog gave the call up: the telephony state returns to idle (with the teardown marker). */
  idleReset: () => void;
}

export class CallRecovery {
  /** Calls whose signalling path died while their media still flows; they end locally. */
  private orphaned = new WeakSet<Session>();
  private stopWatchdogs: (() => void) | null = null;
  private readonly unsubscribers: Array<() => void>;

  constructor(private readonly h: RecoveryHost) {
    this.unsubscribers = [
      onSipTransportLost((e) => {
        handleTransportLoss(e, this.lossHost()).catch((error) => report(error, { tags: { sipPhase: 'transport-lost' } }));
      }),
      onSipLineHealthChange((health) => {
        if (health.registered) this.rehomeOrphan();
      }),
    ];
  }

  isOrphaned(session: Session): boolean {
    return this.orphaned.has(session);
  }

  private watchdogHost(): WatchdogHost {
    return {
      isCurrent: (s) => this.h.current() === s,
      isOnHold: () => this.h.isOnHold(),
      isOrphaned: (s) => this.orphaned.has(s),
      holdModifiers: this.h.holdModifiers,
      endAfterWatchdog: (s, orphanWhy) => {
        this.h.idleReset();
        if (this.orphaned.has(s)) this.endOrphanLocally(s, orphanWhy);
        else s.bye().catch(() => undefined);
      },
      log: this.h.log,
    };
  }

  private lossHost(): TransportLossHost {
    return {
      current: () => this.h.current(),
      held: () => this.h.held(),
      consult: () => this.h.consult(),
      waiting: () => this.h.waiting(),
      clearWaiting: () => this.h.clearWaiting(),
      isOnHold: () => this.h.isOnHold(),
      orphan: (s) => this.orphaned.add(s),
      endOrphanLocally: (s, why) => this.endOrphanLocally(s, why),
      showConnectionLost: () => this.h.showConnectionLost(),
      log: this.h.log,
    };
  }

  armWatchdogs(session: Session, pc: RTCPeerConnection | undefined): void {
    this.disarmWatchdogs();
    if (!pc) return;
    const host = this.watchdogHost();
    const stops = [startIceWatchdog(session, pc, host)];
    if (firstAudioReceiver(pc)) stops.push(startMediaStallWatchdog(session, pc, host));
    this.stopWatchdogs = () => stops.forEach((s) => s());
  }

  disarmWatchdogs(): void {
    this.stopWatchdogs?.();
    this.stopWatchdogs = null;
  }

  /**
   * Moves the current call, when its signalling path died, onto the line's agent once that one is up again:
   * the call is signalled as any other from then on (the far end's BYE ends it, a hang-up sends BYE).
   */
  rehomeOrphan(session: Session | null = this.h.current()): boolean {
    if (!session || !this.orphaned.has(session)) return false;
    if (!moveDialogTo(session, this.h.agent() as UserAgent)) return false;
    this.orphaned.delete(session);
    this.h.log('orphanedDialog.rehomed');
    return true;
  }

  /**
   * Ends an orphaned dialog here. A live socket, when the line has one again, still carries a BYE to the
   * far end; without one nothing can tell it. `announce` shows the connection-lost text (not for a hang-up
   * the user pressed).
   */
  endOrphanLocally(session: Session, why: string, announce = true): void {
    this.orphaned.delete(session);
    this.h.log('orphanedDialog.endLocally', { why });
    if (session.state === SessionState.Established && moveDialogTo(session, this.h.agent() as UserAgent)) {
      session.bye().catch(() => forceTerminated(session));
    } else {
      forceTerminated(session);
    }
    if (announce) this.h.showConnectionLost();
  }

  dispose(): void {
    this.disarmWatchdogs();
    for (const u of this.unsubscribers) u();
    this.unsubscribers.length = 0;
  }
}
