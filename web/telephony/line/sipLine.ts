// The SIP line: credentials, the user agent and its registerer, the status, the reconnect ladder, TURN
// refresh, resume paths and the identity switch. `useSipRegistration` drives one instance per provider.
// Index: SipLine (stop, retries and resume paths, readiness), the rules and constants of sipLineRules.ts,
// and its layers: lineBase.ts (state, inputs, status), lineRegistration.ts (REGISTER, reconnect ladder,
// TURN refresh), lineStart.ts (start).
import { RegistererState } from 'sip.js';
import { waitForSipReady } from './lineReadiness';
import { setTag } from '../diagnostics/telemetry';
import {
  STOP_LIMIT_MS,
  RESTART_LIMIT_MS,
  FOREGROUND_KICK_GRACE_MS,
  type NetState,
  isWifiOnlyAllowed,
  settleWithin,
  sessionIsLive,
} from './sipLineRules';
import { LineStart } from './lineStart';

export {
  RECONNECT_LADDER_S,
  MAX_RECONNECT_ATTEMPTS,
  SUSTAINED_RETRY_MS,
  CREDENTIAL_FETCH_LIMIT_MS,
  TURN_START_WAIT_MS,
  TURN_RETRY_BACKOFF_MS,
  TURN_UNCONFIGURED_RECHECK_MS,
  STUN_PORT,
  REGISTER_TIMEOUT_MS,
  STOP_LIMIT_MS,
  RESTART_LIMIT_MS,
  UA_START_LIMIT_MS,
  AUTH_REJECTION_LIMIT,
  REGISTRATION_EXPIRES_S,
  FOREGROUND_KICK_GRACE_MS,
  TURN_NOT_CONFIGURED_MESSAGE,
  INSECURE_WS_DETAIL,
  CREDENTIALS_UNAVAILABLE_DETAIL,
  AUTH_RETRY_DETAIL,
  AUTH_STOPPED_DETAIL,
  RATE_LIMIT_DETAIL,
  SERVER_ERROR_DETAIL,
  EXHAUSTED_DETAIL,
  SIP_INSTANCE_ID_KEY,
  buildSipIdentityKey,
  isAllowedSipWsUri,
  isTerminalCredentialFailure,
  isTurnUnavailable,
  turnRefreshDelayMs,
  stunOnlyIceServers,
  ICE_CANDIDATE_POOL_SIZE,
  buildPeerConnectionConfig,
  applyIceServersToUa,
  isWifiOnlyAllowed,
  isTransportFlap,
  shouldCaptureUaStartFailure,
  newInstanceId,
} from './sipLineRules';
export type { NetState, LineUser, LineInputs, LineDeps, LineSlots } from './sipLineRules';

export class SipLine extends LineStart {
  // --- stop ---

  async stop(reason = 'auth'): Promise<void> {
    this.log('stopAgent', { reason });
    this.shouldConnect = false;
    this.cancelTurn();
    this.cancelReconnect();
    this.cancelRegisterTimer();
    const gen = ++this.generation;
    setTag('sipLadderExhausted', 'false');
    const ua = this.slots.uaRef.current;
    const reg = this.registerer;
    this.registerer = null;
    if (this.slots.registererRef) this.slots.registererRef.current = null;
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
    this.attempt = 0;
    this.cancelReconnect();
    this.cancelRegisterTimer();
    if (!this.shouldConnect) return;
    const stopping = this.dropAgent();
    await settleWithin(stopping, RESTART_LIMIT_MS);
    if (this.shouldConnect) await this.start();
  }

  protected lineUp(): boolean {
    return !!this.slots.uaRef.current && !!this.registerer && this.registerer.state === RegistererState.Registered;
  }

  onAppState(state: 'active' | 'background'): void {
    this.log('appState', { state });
    if (state !== 'active' || !this.shouldConnect) return;
    if (sessionIsLive(this.slots.sessionRef.current)) {
      this.log('appState.active.skipRebuild', { reason: 'live-session' });
      return;
    }
    this.attempt = 0;
    this.cancelReconnect();
    const stopping = this.dropAgent();
    void settleWithin(stopping, RESTART_LIMIT_MS).then(() => {
      this.fromForeground = true;
      void this.start();
    });
  }

  onWindowEvent(kind: 'pageshow' | 'pageshow.persisted' | 'focus' | 'online'): void {
    if (!this.shouldConnect || sessionIsLive(this.slots.sessionRef.current)) return;
    if (kind !== 'pageshow.persisted' && this.lineUp()) return;
    this.log('web.resume.reregister', { reason: kind });
    this.fromForeground = true;
    void this.retryConnection();
  }

  onNetInfo(net: NetState): void {
    const type = net.type || 'unknown';
    const address = net.details?.ipAddress ?? '';
    if (net.isConnected) {
      const prev = this.lastNetKey;
      if (!address && prev !== null && prev.split('|')[0] === type && prev.split('|')[1] !== '') {
        this.log('netInfo.ipFlicker.ignored');
        return;
      }
      const key = `${type}|${address}`;
      const wasOffline = this.wasOffline;
      this.lastNetKey = key;
      this.wasOffline = false;
      const allowed = !this.inputs?.wifiOnlyCalling || isWifiOnlyAllowed(type);
      if (this.shouldConnect && this.slots.uaRef.current && prev !== null && allowed && (prev !== key || wasOffline)) {
        if (sessionIsLive(this.slots.sessionRef.current)) this.log('netInfo.change.liveCall');
        else {
          this.log('netInfo.change.reregister');
          this.fromForeground = true;
          void this.retryConnection();
          return;
        }
      }
    } else {
      this.wasOffline = true;
      if (this.shouldConnect) this.onNetworkDown();
    }
    if (!this.shouldConnect) return;
    if (this.inputs?.wifiOnlyCalling && this.slots.uaRef.current && !isWifiOnlyAllowed(type)) {
      this.log('netInfo.wifiOnly.disconnect');
      void this.dropAgent(true);
      this.setStatus('wifi_only');
      return;
    }
    if (net.isConnected && (!this.inputs?.wifiOnlyCalling || isWifiOnlyAllowed(type)) && !this.slots.uaRef.current) {
      this.log('netInfo.restore');
      this.cancelReconnect();
      this.attempt = 0;
      void this.start();
    }
  }

  /**
   * The network is known to be down: no call can reach the line, so it does not stay "registered". A running
   * agent is taken as dead (calls on it learn of it); a start under way is abandoned. The ladder then waits
   * for the network, whose return starts the line at once.
   */
  protected onNetworkDown(): void {
    if (this.slots.uaRef.current) {
      this.log('netInfo.offline.lineDown');
      this.onTransportDead(this.generation, 'network-offline', null);
      return;
    }
    // a start under way sees the network down at its next step and abandons itself
    const s = this.slots.sipStatusRef.current;
    if (s === 'connecting' || s === 'registered') {
      this.log('netInfo.offline.startAbandoned');
      this.setStatus('error');
    }
  }

  // --- readiness ---

  kick(): void {
    if (!this.shouldConnect || this.slots.uaRef.current || !this.deps.isPageVisible()) return;
    if (this.netCheckInFlight && !this.reconnectTimer) return;
    if (
      this.lastStart &&
      this.lastStart.generation === this.generation &&
      Date.now() - this.lastStart.at < FOREGROUND_KICK_GRACE_MS &&
      !this.reconnectTimer
    ) {
      return;
    }
    this.log('waitForSipReady.kick', { hadBackoff: !!this.reconnectTimer });
    this.cancelReconnect();
    this.attempt = 0;
    void this.start();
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
      attempt: this.attempt,
      shouldConnect: this.shouldConnect,
      reconnectArmed: !!this.reconnectTimer,
      authRejections: this.authRejections,
      turnArmed: !!this.turnTimer,
      switchDeferred: this.switchDeferred,
    };
  }

  activate(): void {
    this.disposed = false;
  }

  dispose(): void {
    this.disposed = true;
    this.cancelTurn();
    this.cancelReconnect();
    this.cancelRegisterTimer();
  }
}
