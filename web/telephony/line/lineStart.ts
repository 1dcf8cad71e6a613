// Starting the SIP line: credentials and TURN, the user agent with its transport, and the instance id.
import { UserAgent } from 'sip.js';
import { REFER_REFUSAL } from '../calls/referral';
import { report } from '../diagnostics/telemetry';
import type { SipCredentials } from '../types';
import {
  RECONNECT_LADDER_S,
  CREDENTIAL_FETCH_LIMIT_MS,
  TURN_START_WAIT_MS,
  UA_START_LIMIT_MS,
  INSECURE_WS_DETAIL,
  CREDENTIALS_UNAVAILABLE_DETAIL,
  SIP_INSTANCE_ID_KEY,
  type NetState,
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
  type TurnOutcome,
} from './sipLineRules';
import { LineRegistration } from './lineRegistration';

export abstract class LineStart extends LineRegistration {
  // --- start ---

  async start(): Promise<void> {
    if (this.disposed) return;
    if (this.slots.uaRef.current || !this.shouldConnect || this.desiredKey === null) {
      if (this.desiredKey === null) this.log('startAgent.noIdentity');
      this.fromForeground = false;
      return;
    }
    if (this.wasOffline) {
      // a registration made now would show "registered" while nothing can reach the line
      this.log('startAgent.offline');
      this.fromForeground = false;
      return;
    }
    if (this.inputs?.wifiOnlyCalling) {
      let net: NetState | null = null;
      try {
        net = await this.deps.fetchNet();
      } catch {
        net = null;
      }
      if (!this.shouldConnect) return;
      if (net && !isWifiOnlyAllowed(net.type)) {
        this.log('startAgent.wifiOnly.blocked', { type: net.type });
        this.setStatus('wifi_only');
        this.fromForeground = false;
        return;
      }
    }
    if (!this.deps.isMaskSaltLoaded()) {
      void this.deps.loadMaskSalt();
      const outcome = await this.deps.waitForMaskSalt(400);
      if (outcome !== 'loaded') this.log('startAgent.maskSalt.unavailable', { outcome });
      const reason = this.slots.uaRef.current
        ? 'already-running'
        : !this.shouldConnect
          ? 'logged-out'
          : this.desiredKey === null
            ? 'no-identity'
            : null;
      if (reason) {
        this.log('startAgent.bail.afterSaltLoad', { reason });
        this.fromForeground = false;
        return;
      }
    }
    const gen = ++this.generation;
    const key = this.desiredKey;
    this.lastStart = { generation: gen, at: Date.now() };
    const stale = () =>
      this.disposed || gen !== this.generation || !this.shouldConnect || this.desiredKey !== key || this.wasOffline;
    this.log('startAgent', { generation: gen, fromForeground: this.fromForeground });
    if (!this.fromForeground) this.setStatus('connecting');

    // credentials and TURN
    this.log('fetchCreds.start');
    let creds: SipCredentials;
    let turn: TurnOutcome;
    try {
      [creds, turn] = await this.fetchCredentials();
    } catch (first) {
      this.fromForeground = false;
      if (stale()) return void this.log('startAgent.stale.afterCreds');
      if (apiStatus(first) === 401) {
        this.log('fetchCreds.401.refresh');
        let token: { token: string } | null = null;
        try {
          token = await this.deps.refreshToken();
        } catch {
          token = null;
        }
        if (stale()) return void this.log('startAgent.stale.afterCreds');
        if (!token) {
          this.log('fetchCreds.refreshFailed');
          this.setStatus('error');
          this.scheduleReconnect();
          return;
        }
        try {
          [creds, turn] = await this.fetchCredentials();
          this.log('fetchCreds.retryOk');
        } catch (second) {
          if (stale()) return void this.log('startAgent.stale.afterCreds');
          this.log('fetchCreds.retryFailed', { error: errorText(second) });
          this.onCredentialFailure(second, 'credentials-retry', 'fetchCreds retry failed');
          return;
        }
      } else {
        this.log('fetchCreds.error', { error: errorText(first) });
        this.onCredentialFailure(first, 'credentials', 'fetchCreds failed');
        return;
      }
    }
    this.fromForeground = false;
    if (stale()) return void this.log('startAgent.stale.afterCreds');
    this.log('fetchCreds.ok', { wsUri: creds?.wsUri });

    const wsUri = creds?.wsUri;
    if (!isAllowedSipWsUri(wsUri)) {
      this.log('transport.insecureWsUri.refused');
      this.setStatus('auth_error');
      this.slots.setSipErrorDetail(INSECURE_WS_DETAIL);
      return;
    }
    const iceServers = turn.kind === 'ok' ? turn.value.iceServers : stunOnlyIceServers(wsUri);
    const uri = creds.authUsername && creds.realm ? UserAgent.makeURI(`sip:${creds.authUsername}@${creds.realm}`) : undefined;
    if (!uri) {
      // A credential answer without a usable address is treated like any other fetch failure.
      this.log('fetchCreds.malformed');
      report('SIP credentials malformed', { level: 'warning', tags: { sipPhase: 'credentials' } });
      this.setStatus('error');
      this.scheduleReconnect();
      return;
    }
    this.slots.realmRef.current = creds.realm;
    const instanceId = await this.instanceId();
    if (stale()) return void this.log('startAgent.stale.beforeInstall');

    let ua: UserAgent;
    try {
      ua = new UserAgent({
        uri,
        instanceId,
        contactName: this.contactName,
        viaHost: this.viaHost,
        transportOptions: { server: wsUri, keepAliveInterval: 30, keepAliveDebounce: 10 },
        userAgentString: this.deps.userAgentString,
        authorizationUsername: creds.authUsername,
        authorizationPassword: creds.authPassword,
        displayName: creds.displayName,
        sessionDescriptionHandlerFactory: this.deps.buildSdpFactory(),
        sessionDescriptionHandlerFactoryOptions: { peerConnectionConfiguration: buildPeerConnectionConfig(iceServers) },
        logLevel: 'error',
        logConfiguration: false,
        delegate: {
          onInvite: (invitation) => {
            if (gen === this.generation) this.slots.onInvite(invitation);
          },
          onDisconnect: (error) => this.onTransportDisconnect(gen, error),
          // a transfer outside a call is nobody's to ask for
          onReferRequest: (request) => request.reject(REFER_REFUSAL),
        },
        ...this.deps.userAgentOverrides,
      });
    } catch (e) {
      this.log('ua.buildFailed', { error: errorText(e) });
      report(e, { tags: { sipPhase: 'ua-build' } });
      this.setStatus('error');
      this.scheduleReconnect();
      return;
    }
    this.slots.uaRef.current = ua;
    this.agentKey = key;
    this.scheduleFirstTurnRefresh(gen, turn);

    this.log('ua.start');
    try {
      await withLimit(ua.start(), UA_START_LIMIT_MS, 'Connect timed out.');
      this.log('ua.started');
    } catch (e) {
      const message = errorText(e);
      this.log('ua.startFailed', { error: message });
      if (stale()) {
        if (this.slots.uaRef.current === ua) {
          this.slots.uaRef.current = null;
          this.clearLine();
        }
        ua.stop().catch(() => undefined);
        return;
      }
      const now = Date.now();
      const floorMs = this.startFailureStreak <= 0 ? 0 : RECONNECT_LADDER_S[Math.min(this.startFailureStreak - 1, 5)] * 1000;
      if (this.startFailureStreak > 0 && now - this.lastCountedFailureAt < floorMs) {
        this.log('ua.startFailed.streakThrottled', { streak: this.startFailureStreak });
      } else {
        this.startFailureStreak++;
        this.lastCountedFailureAt = now;
      }
      if (shouldCaptureUaStartFailure(message)) report(e, { tags: { sipPhase: 'ua-start' } });
      else if (isTransportFlap(message) && this.startFailureStreak >= 10) this.reportExhaustion('ua-start-streak');
      this.setStatus('error');
      this.slots.uaRef.current = null;
      ua.stop().catch(() => undefined);
      this.clearLine();
      this.scheduleReconnect();
      return;
    }
    if (stale()) {
      this.log('startAgent.stale.afterStart');
      if (this.slots.uaRef.current === ua) this.slots.uaRef.current = null;
      this.clearLine();
      ua.stop().catch(() => undefined);
      return;
    }
    this.register(gen, ua, key as string);
  }

  protected async fetchCredentials(): Promise<[SipCredentials, TurnOutcome]> {
    const turnAnswer: Promise<TurnOutcome> = this.deps.getTurnCredentials().then(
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
      Promise.all([this.deps.getSipCredentials(), turnOrLate]),
      CREDENTIAL_FETCH_LIMIT_MS,
      'Credential fetch timeout',
    );
    if (turn.kind === 'unconfigured') this.log('turn.unavailable.stunOnly');
    else if (turn.kind === 'failed') this.log('turn.failed.stunOnly');
    else if (turn.kind === 'late') this.log('turn.late.stunOnly');
    return [creds, turn];
  }

  protected onCredentialFailure(error: unknown, phase: string, label: string): void {
    report(`${label}: ${errorText(error)}`, { level: 'error', tags: { sipPhase: phase } });
    if (isTerminalCredentialFailure(error)) {
      this.log('fetchCreds.terminal');
      this.setStatus('auth_error');
      const message = (error as { message?: unknown }).message;
      this.slots.setSipErrorDetail(typeof message === 'string' && message ? message : CREDENTIALS_UNAVAILABLE_DETAIL);
      return;
    }
    this.setStatus('error');
    this.scheduleReconnect();
  }

  protected async instanceId(): Promise<string> {
    try {
      const stored = await this.deps.readStored(SIP_INSTANCE_ID_KEY);
      if (stored && UUID_RE.test(stored)) return stored;
    } catch {
      return newInstanceId(this.deps.random);
    }
    const id = newInstanceId(this.deps.random);
    try {
      await this.deps.writeStored(SIP_INSTANCE_ID_KEY, id);
    } catch {
      // this start uses it without storing
    }
    return id;
  }

  protected onTransportDisconnect(gen: number, error?: Error): void {
    if (gen !== this.generation) return;
    this.log('transport.disconnect', { error: error ? error.message : null });
    this.onTransportDead(gen, 'transport-disconnect', error?.message ?? null);
  }
}
