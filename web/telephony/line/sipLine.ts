// The SIP line: the agent's slot, its generation and teardown, stop, the resume paths and readiness, over
// parts that own their state: eligibility, the start, the registration, the reconnect ladder, the TURN
// refresh and the network watch. `useSipRegistration` drives one per provider.
import { RegistererState, SessionState, type Session, type UserAgent } from 'sip.js';
import { emitSipTransportLost, waitForSipReady } from './lineReadiness';
import { discardPreparedCallMedia } from '../media/sdpFactory';
import { setTag } from '../diagnostics/telemetry';
import type { SipStatus, SipTransportLostEvent } from '../types';
import {
  STOP_LIMIT_MS,
  RESTART_LIMIT_MS,
  FOREGROUND_KICK_GRACE_MS,
  type LineInputs,
  type LineDeps,
  type LineSlots,
  type NetState,
  disposeRegisterer,
  closeWithoutGoodbye,
  settleWithin,
  sessionIsLive,
} from './sipLineRules';
import { LineEligibility } from './lineEligibility';
import { ReconnectLadder } from './reconnectLadder';
import { TurnRefresh } from './turnRefresh';
import { LineRegistration } from './lineRegistration';
import { LineStart } from './lineStart';
import { NetworkWatch } from './networkWatch';

export class SipLine {
  private generation = 0;
  private disposed = false;
  private readonly eligibility: LineEligibility;
  private readonly ladder: ReconnectLadder;
  private readonly turn: TurnRefresh;
  private readonly registration: LineRegistration;
  private readonly starter: LineStart;
  private readonly network: NetworkWatch;

  constructor(
    private readonly slots: LineSlots,
    private readonly deps: LineDeps,
  ) {
    const log = (event: string, data?: Record<string, unknown>) => this.log(event, data);
    const setStatus = (s: SipStatus) => this.setStatus(s);
    const random = () => (deps.random ?? Math.random)();
    const generation = () => this.generation;
    const shouldConnect = () => this.shouldConnect;
    const disposed = () => this.disposed;
    const wifiOnlyCalling = () => this.eligibility.wifiOnlyCalling;
    const clearLine = () => this.clearLine();
    const transportDead = (gen: number, reason: SipTransportLostEvent['reason'], error: string | null) =>
      this.onTransportDead(gen, reason, error);
    this.eligibility = new LineEligibility({
      slots,
      log,
      disposed,
      start: () => this.start(),
      stop: (reason) => this.stop(reason),
    });
    this.ladder = new ReconnectLadder({
      log,
      setStatus,
      setErrorDetail: (d) => slots.setSipErrorDetail(d),
      fetchNet: () => deps.fetchNet(),
      random,
      shouldConnect,
      disposed,
      start: () => void this.start(),
    });
    this.turn = new TurnRefresh({
      log,
      getTurnCredentials: () => deps.getTurnCredentials(),
      generation,
      agent: () => slots.uaRef.current,
    });
    this.registration = new LineRegistration({
      slots,
      ladder: this.ladder,
      log,
      setStatus,
      random,
      generation,
      shouldConnect,
      registered: () => this.starter.registered(),
      clearLine,
      dropAgent: () => this.dropAgent(),
      retireAgent: (ua) => this.retireAgent(ua),
      transportDead,
    });
    this.starter = new LineStart({
      slots,
      deps,
      ladder: this.ladder,
      turn: this.turn,
      registration: this.registration,
      log,
      setStatus,
      disposed,
      shouldConnect,
      desiredKey: () => this.eligibility.desired,
      offline: () => this.network.offline,
      wifiOnlyCalling,
      generation,
      nextGeneration: () => ++this.generation,
      installAgent: (ua, key) => {
        this.slots.uaRef.current = ua;
        this.eligibility.agentStarted(key);
      },
      releaseAgent: (ua) => {
        if (this.slots.uaRef.current !== ua) return false;
        this.slots.uaRef.current = null;
        return true;
      },
      clearLine,
      transportDead,
    });
    this.network = new NetworkWatch({
      slots,
      log,
      setStatus,
      shouldConnect,
      wifiOnlyCalling,
      generation,
      reregister: () => this.reregister(),
      startAfresh: () => this.startAfresh(),
      dropAgent: (goodbye) => this.dropAgent(goodbye),
      transportDead,
    });
  }

  // --- inputs and eligibility ---

  get eligible(): boolean {
    return this.eligibility.eligible;
  }

  /** Called on every render: the identity key goes to `desired` at once. */
  setInputs(inputs: LineInputs): void {
    this.eligibility.setInputs(inputs);
  }

  get currentKey(): string | null {
    return this.eligibility.desired;
  }

  /** The identity effect: runs when signed-in, the key, the product answer or the leader flag change. */
  applyEligibility(): void {
    this.eligibility.apply();
  }

  /** Cleanup of the identity effect before the next change. */
  releaseEligibility(): void {
    this.eligibility.release();
    this.ladder.cancel();
  }

  onCallState(state: string): void {
    this.eligibility.onCallState(state);
  }

  private get shouldConnect(): boolean {
    return this.eligibility.shouldConnect;
  }

  // --- status helpers ---

  private log(event: string, data?: Record<string, unknown>): void {
    try {
      this.slots.sipLog(event, data);
    } catch {
      // ignored
    }
  }

  private setStatus(s: SipStatus): void {
    this.slots.sipStatusRef.current = s;
    this.slots.setSipStatus(s);
  }

  private clearLine(): void {
    this.eligibility.agentGone();
    this.registration.forget();
  }

  private start(): Promise<void> {
    return this.starter.start();
  }

  /**
   * Empties the slots, clears the line and raises the generation; answers the old agent's stop. The old
   * agent leaves without a goodbye (the next REGISTER replaces its binding), unless `goodbye` asks for the
   * un-REGISTER because no new registration follows.
   */
  private dropAgent(goodbye = false): Promise<void> {
    const ua = this.slots.uaRef.current;
    const reg = this.registration.release();
    this.slots.uaRef.current = null;
    this.clearLine();
    this.generation++;
    this.registration.cancelTimers();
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
  private retireAgent(ua: UserAgent | null): void {
    const reg = this.registration.release();
    if (!ua || this.slots.uaRef.current === ua) this.slots.uaRef.current = null;
    this.generation++;
    this.registration.cancelTimers();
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
  private onTransportDead(gen: number, reason: SipTransportLostEvent['reason'], error: string | null): void {
    if (gen !== this.generation) return;
    const session = this.slots.sessionRef.current;
    if (sessionIsLive(session)) {
      this.log('transport.lostUnderCall', { reason });
      emitSipTransportLost({ reason, session: session as Session, uaGen: gen, at: Date.now(), error });
    }
    this.setStatus('error');
    this.retireAgent(this.slots.uaRef.current);
    this.clearLine();
    this.ladder.schedule();
  }

  // --- stop ---

  async stop(reason = 'auth'): Promise<void> {
    this.log('stopAgent', { reason });
    this.eligibility.release();
    this.turn.cancel();
    this.ladder.cancel();
    this.registration.cancelTimers();
    const gen = ++this.generation;
    setTag('sipLadderExhausted', 'false');
    const ua = this.slots.uaRef.current;
    const reg = this.registration.release();
    this.slots.uaRef.current = null;
    this.clearLine();
    this.setStatus('unregistering');
    if (reg && reg.state === RegistererState.Registered) {
      await settleWithin(reg.unregister(), STOP_LIMIT_MS);
    }
    if (ua) await settleWithin(ua.stop(), STOP_LIMIT_MS);
    if (gen === this.generation) this.setStatus('idle');
  }

  // --- retries and resume paths ---

  async retryConnection(): Promise<void> {
    this.ladder.startOver();
    this.registration.cancelTimers();
    if (!this.shouldConnect) return;
    const stopping = this.dropAgent();
    await settleWithin(stopping, RESTART_LIMIT_MS);
    if (this.shouldConnect) await this.start();
  }

  private lineUp(): boolean {
    return !!this.slots.uaRef.current && this.registration.isRegistered;
  }

  /** Re-registers as on the page's return: the displayed status stays until the new registration settles. */
  private reregister(): void {
    this.starter.markFromForeground();
    void this.retryConnection();
  }

  /** Starts now with a fresh ladder. */
  private startAfresh(): void {
    this.ladder.startOver();
    void this.start();
  }

  onAppState(state: 'active' | 'background'): void {
    this.log('appState', { state });
    if (state !== 'active' || !this.shouldConnect) return;
    if (sessionIsLive(this.slots.sessionRef.current)) {
      this.log('appState.active.skipRebuild', { reason: 'live-session' });
      return;
    }
    this.ladder.startOver();
    const stopping = this.dropAgent();
    void settleWithin(stopping, RESTART_LIMIT_MS).then(() => {
      this.starter.markFromForeground();
      void this.start();
    });
  }

  onWindowEvent(kind: 'pageshow' | 'pageshow.persisted' | 'focus' | 'online'): void {
    if (!this.shouldConnect || sessionIsLive(this.slots.sessionRef.current)) return;
    if (kind !== 'pageshow.persisted' && this.lineUp()) return;
    this.log('web.resume.reregister', { reason: kind });
    this.reregister();
  }

  onNetInfo(net: NetState): void {
    this.network.report(net);
  }

  // --- readiness ---

  kick(): void {
    if (!this.shouldConnect || this.slots.uaRef.current || !this.deps.isPageVisible()) return;
    if (this.ladder.checking && !this.ladder.armed) return;
    if (this.starter.startedWithin(this.generation, FOREGROUND_KICK_GRACE_MS) && !this.ladder.armed) return;
    this.log('waitForSipReady.kick', { hadBackoff: this.ladder.armed });
    this.startAfresh();
  }

  canBecomeReady(): boolean {
    const s = this.slots.sipStatusRef.current;
    return this.shouldConnect && s !== 'auth_error' && s !== 'wifi_only';
  }

  waitForSipReady(timeout = 10000, isAborted?: () => boolean): Promise<boolean> {
    return waitForSipReady({
      uaRef: this.slots.uaRef,
      sipIdentityRef: this.slots.sipIdentityRef,
      timeoutMs: timeout,
      kick: () => this.kick(),
      canBecomeReady: () => this.canBecomeReady(),
      isAborted,
    });
  }

  /** Test and diagnostics view of the ladder. */
  get debugState() {
    return {
      generation: this.generation,
      attempt: this.ladder.attempt,
      shouldConnect: this.shouldConnect,
      reconnectArmed: this.ladder.armed,
      authRejections: this.registration.authRejectionCount,
      turnArmed: this.turn.armed,
      switchDeferred: this.eligibility.deferred,
    };
  }

  activate(): void {
    this.disposed = false;
  }

  dispose(): void {
    this.disposed = true;
    this.turn.cancel();
    this.ladder.cancel();
    this.registration.cancelTimers();
  }
}
