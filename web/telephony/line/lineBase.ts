// The SIP line's state and inputs: eligibility, the identity switch, the status and the teardown of an agent.
// The layers above add registration, the start and the resume paths; `SipLine` is the one that is built.
import { Registerer, SessionState, UserAgent, type Session } from 'sip.js';
import { emitSipTransportLost, noteSipLineRegistered } from './lineReadiness';
import { discardPreparedCallMedia } from '../media/sdpFactory';
import type { SipStatus, SipTransportLostEvent } from '../types';
import {
  type LineInputs,
  type LineDeps,
  type LineSlots,
  buildSipIdentityKey,
  disposeRegisterer,
  closeWithoutGoodbye,
  randomToken,
  sessionIsLive,
} from './sipLineRules';

export abstract class LineBase {
  protected generation = 0;
  protected shouldConnect = false;
  protected registerer: Registerer | null = null;
  protected agentKey: string | null = null;
  protected desiredKey: string | null = null;
  protected attempt = 0;
  protected reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  protected netCheckInFlight = false;
  protected registerTimer: ReturnType<typeof setTimeout> | null = null;
  protected reRegisterTimer: ReturnType<typeof setTimeout> | null = null;
  protected stopPing: (() => void) | null = null;
  protected turnTimer: ReturnType<typeof setTimeout> | null = null;
  protected authRejections = 0;
  protected startFailureStreak = 0;
  protected lastCountedFailureAt = 0;
  protected exhaustionReported = false;
  protected fromForeground = false;
  protected lastStart: { generation: number; at: number } | null = null;
  protected lastRegistration: { generation: number; at: number } | null = null;
  protected switchDeferred = false;
  protected lastNetKey: string | null = null;
  protected wasOffline = false;
  protected inputs: LineInputs | null = null;
  protected disposed = false;
  // One contact address for every agent of this page: a dialog of an agent whose socket died is still
  // addressed to it, so the far end's BYE reaches the next agent, which registers the same address.
  protected readonly contactName: string;
  protected readonly viaHost: string;

  constructor(
    protected readonly slots: LineSlots,
    protected readonly deps: LineDeps,
  ) {
    const random = deps.random ?? Math.random;
    this.contactName = randomToken(8, random);
    this.viaHost = `${randomToken(12, random)}.invalid`;
  }

  // --- inputs and eligibility ---

  get eligible(): boolean {
    const i = this.inputs;
    return !!i && i.isAuthenticated && this.desiredKey !== null && i.hasProduct('vorn') && i.isTabLeader;
  }

  /** Called on every render: the identity key goes to `desired` at once. */
  setInputs(inputs: LineInputs): void {
    this.inputs = inputs;
    const u = inputs.user;
    this.desiredKey = buildSipIdentityKey({
      isAuthenticated: inputs.isAuthenticated,
      isSwitchingOrg: inputs.isSwitchingOrg,
      userId: u?.id,
      organizationId: u?.organizationId,
      extensionId: u?.extensionId,
      extensionNumber: u?.extensionNumber,
    });
    this.slots.sipIdentityRef.current.desired = this.desiredKey;
  }

  get currentKey(): string | null {
    return this.desiredKey;
  }

  /** The identity effect: runs when signed-in, the key, the product answer or the leader flag change. */
  applyEligibility(): void {
    if (this.disposed) return;
    const key = this.desiredKey;
    if (this.agentKey === null || this.agentKey === key) {
      this.switchDeferred = false;
      if (this.eligible) {
        this.shouldConnect = true;
        void this.start();
      } else {
        const i = this.inputs;
        const reason = !i?.isAuthenticated ? 'signed-out' : key === null ? 'no-identity' : 'not-leader-tab';
        if (this.slots.uaRef.current || this.shouldConnect || this.slots.sipStatusRef.current !== 'idle') void this.stop(reason);
      }
      return;
    }
    this.applyIdentitySwitch();
  }

  /** Cleanup of the identity effect before the next change. */
  releaseEligibility(): void {
    this.shouldConnect = false;
    this.cancelReconnect();
  }

  protected applyIdentitySwitch(): void {
    if (sessionIsLive(this.slots.sessionRef.current)) {
      this.switchDeferred = true;
      this.shouldConnect = false;
      this.log('identity.switch.deferred', { reason: 'live-session' });
      return;
    }
    this.switchDeferred = false;
    this.log('identity.switch.apply', { from: this.agentKey, to: this.desiredKey });
    const next = this.desiredKey;
    void this.stop('identity-change').then(() => {
      if (this.eligible && next !== null && this.desiredKey === next) {
        this.shouldConnect = true;
        void this.start();
      }
    });
  }

  onCallState(state: string): void {
    if (state === 'idle' && this.switchDeferred) {
      this.log('identity.switch.flushAfterCall');
      this.applyEligibility();
    }
  }

  // --- status helpers ---

  protected log(event: string, data?: Record<string, unknown>): void {
    try {
      this.slots.sipLog(event, data);
    } catch {
      // ignored
    }
  }

  protected setStatus(s: SipStatus): void {
    this.slots.sipStatusRef.current = s;
    this.slots.setSipStatus(s);
  }

  protected clearLine(): void {
    this.agentKey = null;
    this.slots.sipIdentityRef.current.active = null;
    noteSipLineRegistered(false);
    this.lastRegistration = null;
  }

  protected cancelReconnect(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.netCheckInFlight = false;
  }

  protected cancelRegisterTimer(): void {
    if (this.registerTimer) clearTimeout(this.registerTimer);
    this.registerTimer = null;
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.reRegisterTimer = null;
    this.stopPing?.();
    this.stopPing = null;
  }

  protected cancelTurn(): void {
    if (this.turnTimer) clearTimeout(this.turnTimer);
    this.turnTimer = null;
  }

  /**
   * Empties the slots, clears the line and raises the generation; answers the old agent's stop. The old
   * agent leaves without a goodbye (the next REGISTER replaces its binding), unless `goodbye` asks for the
   * un-REGISTER because no new registration follows.
   */
  protected dropAgent(goodbye = false): Promise<void> {
    const ua = this.slots.uaRef.current;
    const reg = this.registerer;
    this.slots.uaRef.current = null;
    if (this.slots.registererRef) this.slots.registererRef.current = null;
    this.registerer = null;
    this.clearLine();
    this.generation++;
    this.cancelRegisterTimer();
    if (goodbye) disposeRegisterer(reg);
    else closeWithoutGoodbye(ua, reg);
    discardPreparedCallMedia();
    return ua ? ua.stop().catch(() => undefined) : Promise.resolve();
  }

  /**
   * Takes a dead or lapsed agent out of the slots and raises the generation, so none of its timers touch the
   * line again; its socket is closed without a goodbye, and the agent stopped now or, when a call still runs
   * on it (an orphaned dialog), once that call ends.
   */
  protected retireAgent(ua: UserAgent | null): void {
    const reg = this.registerer;
    if (!ua || this.slots.uaRef.current === ua) this.slots.uaRef.current = null;
    if (this.slots.registererRef) this.slots.registererRef.current = null;
    this.registerer = null;
    this.generation++;
    this.cancelRegisterTimer();
    closeWithoutGoodbye(ua, reg);
    if (!ua) return;
    const session = this.slots.sessionRef.current;
    if (sessionIsLive(session) && (session as Session).userAgent === ua) {
      (session as Session).stateChange.addListener((st) => {
        if (st === SessionState.Terminated) ua.stop().catch(() => undefined);
      });
    } else {
      ua.stop().catch(() => undefined);
    }
  }

  /**
   * The signalling path died (closed socket, a ping nobody answered, or the network known to be down): calls
   * learn of it, the ladder climbs.
   */
  protected onTransportDead(gen: number, reason: SipTransportLostEvent['reason'], error: string | null): void {
    if (gen !== this.generation) return;
    const session = this.slots.sessionRef.current;
    if (sessionIsLive(session)) {
      this.log('transport.lostUnderCall', { reason });
      emitSipTransportLost({ reason, session: session as Session, uaGen: gen, at: Date.now(), error });
    }
    this.setStatus('error');
    this.retireAgent(this.slots.uaRef.current);
    this.clearLine();
    this.scheduleReconnect();
  }

  // Defined by the layers above, which this one calls.
  abstract scheduleReconnect(): void;
  abstract start(): Promise<void>;
  abstract stop(reason?: string): Promise<void>;
}
