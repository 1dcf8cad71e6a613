// Starting the SIP line: credentials and TURN, the user agent with its transport, and the instance id.
import { UserAgent } from 'sip.js';
import { report } from '../diagnostics/telemetry';
import type { SipCredentials, SipLog, SipStatus, SipTransportLostEvent } from '../types';
import type { ReconnectLadder } from './reconnectLadder';
import type { TurnRefresh } from './turnRefresh';
import type { LineRegistration } from './lineRegistration';
import {
  RECONNECT_LADDER_S,
  CREDENTIAL_FETCH_LIMIT_MS,
  TURN_START_WAIT_MS,
  UA_START_LIMIT_MS,
  INSECURE_WS_DETAIL,
  CREDENTIALS_UNAVAILABLE_DETAIL,
  SIP_INSTANCE_ID_KEY,
  type NetState,
  type LineDeps,
  type LineSlots,
  isAllowedSipWsUri,
  apiStatus,
  isTerminalCredentialFailure,
  isTurnUnavailable,
  stunOnlyIceServers,
  buildPeerConnectionConfig,
  isWifiOnlyAllowed,
  isTransportFlap,
  shouldCaptureUaStartFailure,
  errorText,
  withLimit,
  UUID_RE,
  newInstanceId,
  randomToken,
  type TurnOutcome,
} from './sipLineRules';

/** The answer to a REFER this program does not follow: out of a call, or not one of the service's parties. */
export const REFER_REFUSAL = { statusCode: 403, reasonPhrase: 'Forbidden' };

export interface StartHost {
  slots: Pick<LineSlots, 'uaRef' | 'realmRef' | 'setSipErrorDetail' | 'onInvite'>;
  deps: LineDeps;
  ladder: ReconnectLadder;
  turn: TurnRefresh;
  registration: LineRegistration;
  log: SipLog;
  setStatus: (s: SipStatus) => void;
  disposed: () => boolean;
  shouldConnect: () => boolean;
  desiredKey: () => string | null;
  /** The network was last reported down. */
  offline: () => boolean;
  wifiOnlyCalling: () => boolean;
  generation: () => number;
  /** Raises the line's generation and answers it. */
  nextGeneration: () => number;
  /** Puts a built agent into the line's slot under its identity key. */
  installAgent: (ua: UserAgent, key: string | null) => void;
  /** Empties the line's slot if it holds this agent; answers whether it did. */
  releaseAgent: (ua: UserAgent) => boolean;
  clearLine: () => void;
  transportDead: (gen: number, reason: SipTransportLostEvent['reason'], error: string | null) => void;
}

export class LineStart {
  private fromForeground = false;
  private lastStart: { generation: number; at: number } | null = null;
  private startFailureStreak = 0;
  private lastCountedFailureAt = 0;
  // One contact address for every agent of this page: a dialog of an agent whose socket died is still
  // addressed to it, so the far end's BYE reaches the next agent, which registers the same address.
  private readonly contactName: string;
  private readonly viaHost: string;

  constructor(private readonly h: StartHost) {
    const random = h.deps.random ?? Math.random;
    this.contactName = randomToken(8, random);
    this.viaHost = `${randomToken(12, random)}.invalid`;
  }

  /** The next start comes from the page coming back: it keeps the displayed status until it settles. */
  markFromForeground(): void {
    this.fromForeground = true;
  }

  /** A start of this generation began less than `ms` ago. */
  startedWithin(generation: number, ms: number): boolean {
    return !!this.lastStart && this.lastStart.generation === generation && Date.now() - this.lastStart.at < ms;
  }

  /** The agent registered: agent-start failures count from nothing again. */
  registered(): void {
    this.startFailureStreak = 0;
  }

  /** One attempt to bring the line up; a newer start or a teardown makes its later steps do nothing. */
  async start(): Promise<void> {
    if (this.h.disposed()) return;
    if (this.h.slots.uaRef.current || !this.h.shouldConnect() || this.h.desiredKey() === null) {
      if (this.h.desiredKey() === null) this.h.log('startAgent.noIdentity');
      this.fromForeground = false;
      return;
    }
    if (this.h.offline()) {
      // a registration made now would show "registered" while nothing can reach the line
      this.h.log('startAgent.offline');
      this.fromForeground = false;
      return;
    }
    if (this.h.wifiOnlyCalling()) {
      let net: NetState | null = null;
      try {
        net = await this.h.deps.fetchNet();
      } catch {
        net = null;
      }
      if (!this.h.shouldConnect()) return;
      if (net && !isWifiOnlyAllowed(net.type)) {
        this.h.log('startAgent.wifiOnly.blocked', { type: net.type });
        this.h.setStatus('wifi_only');
        this.fromForeground = false;
        return;
      }
    }
    if (!this.h.deps.isMaskSaltLoaded()) {
      void this.h.deps.loadMaskSalt();
      const outcome = await this.h.deps.waitForMaskSalt(400);
      if (outcome !== 'loaded') this.h.log('startAgent.maskSalt.unavailable', { outcome });
      const reason = this.h.slots.uaRef.current
        ? 'already-running'
        : !this.h.shouldConnect()
          ? 'logged-out'
          : this.h.desiredKey() === null
            ? 'no-identity'
            : null;
      if (reason) {
        this.h.log('startAgent.bail.afterSaltLoad', { reason });
        this.fromForeground = false;
        return;
      }
    }
    const gen = this.h.nextGeneration();
    const key = this.h.desiredKey();
    this.lastStart = { generation: gen, at: Date.now() };
    const stale = () =>
      this.h.disposed() || gen !== this.h.generation() || !this.h.shouldConnect() || this.h.desiredKey() !== key || this.h.offline();
    this.h.log('startAgent', { generation: gen, fromForeground: this.fromForeground });
    if (!this.fromForeground) this.h.setStatus('connecting');

    // credentials and TURN
    this.h.log('fetchCreds.start');
    let creds: SipCredentials;
    let turn: TurnOutcome;
    try {
      [creds, turn] = await this.fetchCredentials();
    } catch (first) {
      this.fromForeground = false;
      if (stale()) return void this.h.log('startAgent.stale.afterCreds');
      if (apiStatus(first) === 401) {
        this.h.log('fetchCreds.401.refresh');
        let token: { token: string } | null = null;
        try {
          token = await this.h.deps.refreshToken();
        } catch {
          token = null;
        }
        if (stale()) return void this.h.log('startAgent.stale.afterCreds');
        if (!token) {
          this.h.log('fetchCreds.refreshFailed');
          this.h.setStatus('error');
          this.h.ladder.schedule();
          return;
        }
        try {
          [creds, turn] = await this.fetchCredentials();
          this.h.log('fetchCreds.retryOk');
        } catch (second) {
          if (stale()) return void this.h.log('startAgent.stale.afterCreds');
          this.h.log('fetchCreds.retryFailed', { error: errorText(second) });
          this.onCredentialFailure(second, 'credentials-retry', 'fetchCreds retry failed');
          return;
        }
      } else {
        this.h.log('fetchCreds.error', { error: errorText(first) });
        this.onCredentialFailure(first, 'credentials', 'fetchCreds failed');
        return;
      }
    }
    this.fromForeground = false;
    if (stale()) return void this.h.log('startAgent.stale.afterCreds');
    this.h.log('fetchCreds.ok', { wsUri: creds?.wsUri });

    const wsUri = creds?.wsUri;
    if (!isAllowedSipWsUri(wsUri)) {
      this.h.log('transport.insecureWsUri.refused');
      this.h.setStatus('auth_error');
      this.h.slots.setSipErrorDetail(INSECURE_WS_DETAIL);
      return;
    }
    const iceServers = turn.kind === 'ok' ? turn.value.iceServers : stunOnlyIceServers(wsUri);
    const uri = creds.authUsername && creds.realm ? UserAgent.makeURI(`sip:${creds.authUsername}@${creds.realm}`) : undefined;
    if (!uri) {
      // A credential answer without a usable address is treated like any other fetch failure.
      this.h.log('fetchCreds.malformed');
      report('SIP credentials malformed', { level: 'warning', tags: { sipPhase: 'credentials' } });
      this.h.setStatus('error');
      this.h.ladder.schedule();
      return;
    }
    this.h.slots.realmRef.current = creds.realm;
    const instanceId = await this.instanceId();
    if (stale()) return void this.h.log('startAgent.stale.beforeInstall');

    let ua: UserAgent;
    try {
      ua = new UserAgent({
        uri,
        instanceId,
        contactName: this.contactName,
        viaHost: this.viaHost,
        transportOptions: { server: wsUri, keepAliveInterval: 30, keepAliveDebounce: 10 },
        userAgentString: this.h.deps.userAgentString,
        authorizationUsername: creds.authUsername,
        authorizationPassword: creds.authPassword,
        displayName: creds.displayName,
        sessionDescriptionHandlerFactory: this.h.deps.buildSdpFactory(),
        sessionDescriptionHandlerFactoryOptions: { peerConnectionConfiguration: buildPeerConnectionConfig(iceServers) },
        logLevel: 'error',
        logConfiguration: false,
        delegate: {
          onInvite: (invitation) => {
            if (gen === this.h.generation()) this.h.slots.onInvite(invitation);
          },
          onDisconnect: (error) => this.onTransportDisconnect(gen, error),
          // a transfer outside a call is nobody's to ask for
          onReferRequest: (request) => request.reject(REFER_REFUSAL),
        },
        ...this.h.deps.userAgentOverrides,
      });
    } catch (e) {
      this.h.log('ua.buildFailed', { error: errorText(e) });
      report(e, { tags: { sipPhase: 'ua-build' } });
      this.h.setStatus('error');
      this.h.ladder.schedule();
      return;
    }
    this.h.installAgent(ua, key);
    this.h.turn.scheduleFirst(gen, turn);

    this.h.log('ua.start');
    try {
      await withLimit(ua.start(), UA_START_LIMIT_MS, 'Connect timed out.');
      this.h.log('ua.started');
    } catch (e) {
      const message = errorText(e);
      this.h.log('ua.startFailed', { error: message });
      if (stale()) {
        if (this.h.releaseAgent(ua)) this.h.clearLine();
        ua.stop().catch(() => undefined);
        return;
      }
      const now = Date.now();
      const floorMs = this.startFailureStreak <= 0 ? 0 : RECONNECT_LADDER_S[Math.min(this.startFailureStreak - 1, 5)] * 1000;
      if (this.startFailureStreak > 0 && now - this.lastCountedFailureAt < floorMs) {
        this.h.log('ua.startFailed.streakThrottled', { streak: this.startFailureStreak });
      } else {
        this.startFailureStreak++;
        this.lastCountedFailureAt = now;
      }
      if (shouldCaptureUaStartFailure(message)) report(e, { tags: { sipPhase: 'ua-start' } });
      else if (isTransportFlap(message) && this.startFailureStreak >= 10) this.h.ladder.reportExhaustion('ua-start-streak');
      this.h.setStatus('error');
      this.h.releaseAgent(ua);
      ua.stop().catch(() => undefined);
      this.h.clearLine();
      this.h.ladder.schedule();
      return;
    }
    if (stale()) {
      this.h.log('startAgent.stale.afterStart');
      this.h.releaseAgent(ua);
      this.h.clearLine();
      ua.stop().catch(() => undefined);
      return;
    }
    this.h.registration.register(gen, ua, key as string);
  }

  private async fetchCredentials(): Promise<[SipCredentials, TurnOutcome]> {
    const turnAnswer: Promise<TurnOutcome> = this.h.deps.getTurnCredentials().then(
      (value): TurnOutcome =>
        value && Array.isArray(value.iceServers) && value.iceServers.length > 0 ? { kind: 'ok', value } : { kind: 'failed' },
      (e): TurnOutcome => (isTurnUnavailable(e) ? { kind: 'unconfigured' } : { kind: 'failed' }),
    );
    let lateTimer: ReturnType<typeof setTimeout> | null = null;
    const turnOrLate = Promise.race([
      turnAnswer,
      new Promise<TurnOutcome>((resolve) => {
        lateTimer = setTimeout(() => resolve({ kind: 'late', pending: turnAnswer }), TURN_START_WAIT_MS);
      }),
    ]).finally(() => {
      if (lateTimer) clearTimeout(lateTimer);
    });
    const [creds, turn] = await withLimit(
      Promise.all([this.h.deps.getSipCredentials(), turnOrLate]),
      CREDENTIAL_FETCH_LIMIT_MS,
      'Credential fetch timeout',
    );
    if (turn.kind === 'unconfigured') this.h.log('turn.unavailable.stunOnly');
    else if (turn.kind === 'failed') this.h.log('turn.failed.stunOnly');
    else if (turn.kind === 'late') this.h.log('turn.late.stunOnly');
    return [creds, turn];
  }

  private onCredentialFailure(error: unknown, phase: string, label: string): void {
    report(`${label}: ${errorText(error)}`, { level: 'error', tags: { sipPhase: phase } });
    if (isTerminalCredentialFailure(error)) {
      this.h.log('fetchCreds.terminal');
      this.h.setStatus('auth_error');
      const message = (error as { message?: unknown }).message;
      this.h.slots.setSipErrorDetail(typeof message === 'string' && message ? message : CREDENTIALS_UNAVAILABLE_DETAIL);
      return;
    }
    this.h.setStatus('error');
    this.h.ladder.schedule();
  }

  private async instanceId(): Promise<string> {
    try {
      const stored = await this.h.deps.readStored(SIP_INSTANCE_ID_KEY);
      if (stored && UUID_RE.test(stored)) return stored;
    } catch {
      return newInstanceId(this.h.deps.random);
    }
    const id = newInstanceId(this.h.deps.random);
    try {
      await this.h.deps.writeStored(SIP_INSTANCE_ID_KEY, id);
    } catch {
      // this start uses it without storing
    }
    return id;
  }

  private onTransportDisconnect(gen: number, error?: Error): void {
    if (gen !== this.h.generation()) return;
    this.h.log('transport.disconnect', { error: error ? error.message : null });
    this.h.transportDead(gen, 'transport-disconnect', error?.message ?? null);
  }
}
