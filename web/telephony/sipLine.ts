// The SIP line: credentials, the user agent and its registerer, the status, the reconnect ladder, TURN
// refresh, resume paths and the identity switch. `useSipRegistration` drives one instance per provider.
// Index: SipLine, LineDeps, LineInputs, NetState, constants, buildSipIdentityKey, isAllowedSipWsUri,
// isTerminalCredentialFailure, isTurnUnavailable, turnRefreshDelayMs, stunOnlyIceServers, applyIceServersToUa,
// buildPeerConnectionConfig, isWifiOnlyAllowed, shouldCaptureUaStartFailure, isTransportFlap.
import {
  Registerer,
  RegistererState,
  SessionState,
  UserAgent,
  type Invitation,
  type Session,
  type UserAgentOptions,
} from 'sip.js';

import { emitSipTransportLost, noteSipLineRegistered, waitForSipReady, type Ref } from './lineReadiness';
import { discardPreparedCallMedia } from './sdpFactory';
import { startKeepAlivePing } from './recovery/keepAlive';
import { REFER_REFUSAL } from './referral';
import { report, setTag } from './telemetry';
import type { SipCredentials, SipIdentityState, SipLog, SipStatus, SipTransportLostEvent, TurnCredentials } from './types';

export const RECONNECT_LADDER_S = [1, 2, 4, 8, 16, 30];
export const MAX_RECONNECT_ATTEMPTS = 10;
export const SUSTAINED_RETRY_MS = 300000;
export const CREDENTIAL_FETCH_LIMIT_MS = 5000;
export const TURN_START_WAIT_MS = 3000;
export const TURN_RETRY_BACKOFF_MS = [15000, 30000, 60000, 300000];
export const TURN_UNCONFIGURED_RECHECK_MS = 1800000;
export const STUN_PORT = 3478;
export const REGISTER_TIMEOUT_MS = 15000;
export const STOP_LIMIT_MS = 3000;
export const RESTART_LIMIT_MS = 2000;
/** A WebSocket that neither opens nor closes must not leave the line 'connecting' for ever. */
export const UA_START_LIMIT_MS = 10000;
export const AUTH_REJECTION_LIMIT = 3;
export const REGISTRATION_EXPIRES_S = 600;
export const FOREGROUND_KICK_GRACE_MS = 10000;
export const TURN_NOT_CONFIGURED_MESSAGE = 'TURN service is not configured on this server';
export const INSECURE_WS_DETAIL = 'Insecure SIP server address (wss:// required)';
export const CREDENTIALS_UNAVAILABLE_DETAIL = 'SIP credentials unavailable';
export const AUTH_RETRY_DETAIL = 'Authentication failed. Reconnecting...';
export const AUTH_STOPPED_DETAIL = 'Authentication failed. Please check your account or contact support.';
export const RATE_LIMIT_DETAIL = 'Too many requests. Waiting before retry...';
export const SERVER_ERROR_DETAIL = 'Server temporarily unavailable. Retrying...';
export const EXHAUSTED_DETAIL = 'Connection failed after multiple attempts. Tap to retry.';
export const SIP_INSTANCE_ID_KEY = 'orvik.sip.instance-id';

const TERMINAL_CODES = ['VORN_NO_PBX', 'VORN_NO_EXTENSION', 'VORN_NO_SIP_CREDS'];
const TERMINAL_MESSAGES = [
  'No PBX provisioned for this organization',
  'No extension assigned to your account',
  'Extension has no SIP credentials',
];

export interface NetState {
  isConnected: boolean | null;
  type: string;
  details?: { ipAddress?: string | null } | null;
}

export interface LineUser {
  id?: string | null;
  organizationId?: string | null;
  extensionId?: string | null;
  extensionNumber?: string | null;
}

export interface LineInputs {
  user: LineUser | null;
  isAuthenticated: boolean;
  isSwitchingOrg: boolean;
  hasProduct: (product: string) => boolean;
  isTabLeader: boolean;
  callState: string;
  wifiOnlyCalling: boolean;
}

export interface LineDeps {
  getSipCredentials: () => Promise<SipCredentials>;
  getTurnCredentials: () => Promise<TurnCredentials>;
  refreshToken: () => Promise<{ token: string } | null>;
  fetchNet: () => Promise<NetState>;
  readStored: (key: string) => Promise<string | null>;
  writeStored: (key: string, value: string) => Promise<void>;
  loadMaskSalt: () => Promise<boolean>;
  waitForMaskSalt: (limitMs: number) => Promise<'loaded' | 'failed' | 'timeout'>;
  isMaskSaltLoaded: () => boolean;
  userAgentString: string;
  buildSdpFactory: () => UserAgentOptions['sessionDescriptionHandlerFactory'];
  /** Test seam: extra agent options (the transport constructor of the in-memory tests). */
  userAgentOverrides?: Partial<UserAgentOptions>;
  isPageVisible: () => boolean;
  random?: () => number;
}

export interface LineSlots {
  uaRef: Ref<UserAgent | null>;
  registererRef?: Ref<Registerer | null>;
  realmRef: Ref<string>;
  sessionRef: Ref<Session | null>;
  sipIdentityRef: Ref<SipIdentityState>;
  sipStatusRef: Ref<SipStatus>;
  setSipStatus: (s: SipStatus) => void;
  setSipErrorDetail: (d: string | null) => void;
  sipLog: SipLog;
  onInvite: (invitation: Invitation) => void;
}

// --- pure helpers ---

export function buildSipIdentityKey(i: {
  isAuthenticated: boolean;
  isSwitchingOrg: boolean;
  userId?: string | null;
  organizationId?: string | null;
  extensionId?: string | null;
  extensionNumber?: string | null;
}): string | null {
  if (!i.isAuthenticated || i.isSwitchingOrg || !i.userId) return null;
  if (!i.extensionId && !i.extensionNumber) return null;
  return [i.userId, i.organizationId ?? '', i.extensionId ?? '', i.extensionNumber ?? ''].join('|');
}

export function isAllowedSipWsUri(uri: unknown, allowInsecure = false): boolean {
  if (typeof uri !== 'string') return false;
  return /^wss:\/\/[^/\s]/i.test(uri) || (allowInsecure && /^ws:\/\/[^/\s]/i.test(uri));
}

function apiStatus(error: unknown): number | null {
  const e = error as { name?: unknown; statusCode?: unknown } | null;
  return e && typeof e === 'object' && typeof e.statusCode === 'number' ? e.statusCode : null;
}

export function isTerminalCredentialFailure(error: unknown): boolean {
  if (apiStatus(error) !== 404) return false;
  const e = error as { errorCode?: unknown; message?: unknown };
  return TERMINAL_CODES.includes(String(e.errorCode)) || TERMINAL_MESSAGES.includes(String(e.message));
}

export function isTurnUnavailable(error: unknown): boolean {
  return apiStatus(error) === 503 && (error as { message?: unknown }).message === TURN_NOT_CONFIGURED_MESSAGE;
}

export function turnRefreshDelayMs(ttl: unknown): number {
  const seconds = typeof ttl === 'number' && Number.isFinite(ttl) && ttl > 0 ? ttl : 3600;
  return Math.max(60000, Math.floor(seconds * 1000 * 0.8));
}

export function stunOnlyIceServers(wsUri: string): RTCIceServer[] {
  const m = /^wss?:\/\/([^/:?#]+)/i.exec(wsUri ?? '');
  return m ? [{ urls: `stun:${m[1]}:${STUN_PORT}` }] : [];
}

// A pool of one: the connection starts gathering when it is made, while the microphone opens,
// instead of after the offer is set.
export const ICE_CANDIDATE_POOL_SIZE = 1;

export function buildPeerConnectionConfig(iceServers: RTCIceServer[]): RTCConfiguration {
  return { iceServers, iceCandidatePoolSize: ICE_CANDIDATE_POOL_SIZE };
}

export function applyIceServersToUa(ua: UserAgent | null, iceServers: RTCIceServer[]): boolean {
  const config = (ua as unknown as { configuration?: Record<string, unknown> } | null)?.configuration;
  if (!config || typeof config !== 'object') return false;
  const previous = (config.sessionDescriptionHandlerFactoryOptions ?? {}) as Record<string, unknown>;
  config.sessionDescriptionHandlerFactoryOptions = {
    ...previous,
    peerConnectionConfiguration: buildPeerConnectionConfig(iceServers),
  };
  return true;
}

/**
 * Wi-Fi-only calling allows only a network known to be Wi-Fi or Ethernet. A web view that cannot tell
 * the connection type (the desktop shell's reports 'other') keeps the line at 'wifi_only'.
 */
export function isWifiOnlyAllowed(type: string | null | undefined): boolean {
  return type === 'wifi' || type === 'ethernet';
}

export function isTransportFlap(message: string): boolean {
  return /^WebSocket closed \S+ \(code: 1006\)$/.test(message);
}

export function shouldCaptureUaStartFailure(message: string): boolean {
  return message !== 'Connect aborted.' && !isTransportFlap(message);
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

function withLimit<T>(p: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(message)), ms);
    p.then(
      (v) => {
        clearTimeout(t);
        resolve(v);
      },
      (e) => {
        clearTimeout(t);
        reject(e);
      },
    );
  });
}

function settleWithin(p: Promise<unknown>, ms: number): Promise<void> {
  return new Promise<void>((resolve) => {
    const t = setTimeout(resolve, ms);
    p.then(
      () => {
        clearTimeout(t);
        resolve();
      },
      () => {
        clearTimeout(t);
        resolve();
      },
    );
  });
}

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function newInstanceId(random: () => number = Math.random): string {
  const hex = (n: number) => Array.from({ length: n }, () => Math.floor(random() * 16).toString(16)).join('');
  const variant = '89ab'[Math.floor(random() * 4)];
  return `${hex(8)}-${hex(4)}-4${hex(3)}-${variant}${hex(3)}-${hex(12)}`;
}

type TurnOutcome =
  | { kind: 'ok'; value: TurnCredentials }
  | { kind: 'unconfigured' }
  | { kind: 'failed' }
  | { kind: 'late'; pending: Promise<TurnOutcome> };

function disposeRegisterer(reg: Registerer | null): void {
  try {
    reg?.dispose().catch(() => undefined);
  } catch {
    // a registerer of a dead agent may fail to say goodbye
  }
}

/**
 * Closes an agent's socket before anything else is done with it, so no goodbye of it (an un-REGISTER
 * of the registerer, a request of a session) can still reach the edge: a socket that looks dead may
 * only be frozen, and what waits in it arrives after the next agent registered — an un-REGISTER with
 * this device's instance id would then remove the new binding. The next REGISTER takes the binding over.
 */
function closeWithoutGoodbye(ua: UserAgent | null, reg: Registerer | null): void {
  try {
    ua?.transport.disconnect().catch(() => undefined);
  } catch {
    // already closed
  }
  disposeRegisterer(reg);
}

/** Lower-case letters and digits, as SIP.js makes its own contact and Via names. */
function randomToken(length: number, random: () => number): string {
  const chars = 'abcdefghijklmnopqrstuvwxyz0123456789';
  return Array.from({ length }, () => chars[Math.floor(random() * chars.length)]).join('');
}

const sessionIsLive = (s: Session | null) => !!s && s.state !== SessionState.Terminated;

// --- the line ---

export class SipLine {
  private generation = 0;
  private shouldConnect = false;
  private registerer: Registerer | null = null;
  private agentKey: string | null = null;
  private desiredKey: string | null = null;
  private attempt = 0;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private netCheckInFlight = false;
  private registerTimer: ReturnType<typeof setTimeout> | null = null;
  private reRegisterTimer: ReturnType<typeof setTimeout> | null = null;
  private stopPing: (() => void) | null = null;
  private turnTimer: ReturnType<typeof setTimeout> | null = null;
  private authRejections = 0;
  private startFailureStreak = 0;
  private lastCountedFailureAt = 0;
  private exhaustionReported = false;
  private fromForeground = false;
  private lastStart: { generation: number; at: number } | null = null;
  private lastRegistration: { generation: number; at: number } | null = null;
  private switchDeferred = false;
  private lastNetKey: string | null = null;
  private wasOffline = false;
  private inputs: LineInputs | null = null;
  private disposed = false;
  // One contact address for every agent of this page: a dialog of an agent whose socket died is still
  // addressed to it, so the far end's BYE reaches the next agent, which registers the same address.
  private readonly contactName: string;
  private readonly viaHost: string;

  constructor(
    private readonly slots: LineSlots,
    private readonly deps: LineDeps,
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

  private applyIdentitySwitch(): void {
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
    this.agentKey = null;
    this.slots.sipIdentityRef.current.active = null;
    noteSipLineRegistered(false);
    this.lastRegistration = null;
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.netCheckInFlight = false;
  }

  private cancelRegisterTimer(): void {
    if (this.registerTimer) clearTimeout(this.registerTimer);
    this.registerTimer = null;
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.reRegisterTimer = null;
    this.stopPing?.();
    this.stopPing = null;
  }

  private cancelTurn(): void {
    if (this.turnTimer) clearTimeout(this.turnTimer);
    this.turnTimer = null;
  }

  /**
   * Empties the slots, clears the line and raises the generation; answers the old agent's stop. The old
   * agent leaves without a goodbye (the next REGISTER replaces its binding), unless `goodbye` asks for the
   * un-REGISTER because no new registration follows.
   */
  private dropAgent(goodbye = false): Promise<void> {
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
  private retireAgent(ua: UserAgent | null): void {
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
    this.scheduleReconnect();
  }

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

  private async fetchCredentials(): Promise<[SipCredentials, TurnOutcome]> {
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

  private onCredentialFailure(error: unknown, phase: string, label: string): void {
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

  private async instanceId(): Promise<string> {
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

  private onTransportDisconnect(gen: number, error?: Error): void {
    if (gen !== this.generation) return;
    this.log('transport.disconnect', { error: error ? error.message : null });
    this.onTransportDead(gen, 'transport-disconnect', error?.message ?? null);
  }

  // --- REGISTER ---

  private register(gen: number, ua: UserAgent, key: string): void {
    const registerer = new Registerer(ua, { expires: REGISTRATION_EXPIRES_S, regId: 1 });
    this.registerer = registerer;
    if (this.slots.registererRef) this.slots.registererRef.current = registerer;
    let rejectionHandled = false;
    registerer.stateChange.addListener((state) => {
      if (gen !== this.generation) return;
      if (state === RegistererState.Registered) {
        this.log('registerer.registered');
        this.lastRegistration = { generation: gen, at: Date.now() };
        noteSipLineRegistered(true);
        this.setStatus('registered');
        this.slots.sipIdentityRef.current.active = key;
        this.slots.setSipErrorDetail(null);
        this.attempt = 0;
        this.authRejections = 0;
        this.startFailureStreak = 0;
        this.exhaustionReported = false;
        this.cancelRegisterTimer();
        setTag('sipLadderExhausted', 'false');
        this.stopPing = startKeepAlivePing(ua, this.slots.realmRef.current, () => {
          if (gen !== this.generation) return;
          this.log('transport.keepaliveTimeout');
          this.onTransportDead(gen, 'keepalive-timeout', null);
        });
      } else if (state === RegistererState.Unregistered) {
        // SIP.js reports Unregistered just before it hands over a rejection of our REGISTER; the rejection
        // handler then decides. Only an Unregistered that no rejection follows is a lapse.
        if ((registerer as unknown as { waiting: boolean }).waiting) {
          rejectionHandled = false;
          queueMicrotask(() => {
            if (!rejectionHandled && gen === this.generation) this.onUnregistered(gen, ua);
          });
          return;
        }
        this.onUnregistered(gen, ua);
      } else if (state === RegistererState.Terminated) {
        this.setStatus('idle');
        this.clearLine();
      }
    });
    this.log('register', { expires: REGISTRATION_EXPIRES_S });
    let sent: Promise<unknown>;
    try {
      sent = registerer.register({
        requestDelegate: {
          onReject: (response) => {
            rejectionHandled = true;
            if (gen !== this.generation) return;
            this.onRegisterRejected(response.message.statusCode ?? 0);
          },
        },
      });
    } catch (e) {
      sent = Promise.reject(e);
    }
    sent.catch((e) => {
      if (gen !== this.generation) return;
      const message = errorText(e);
      this.log('register.failed', { error: message });
      if (shouldCaptureUaStartFailure(message)) report(e, { tags: { sipPhase: 'register' } });
      this.setStatus('error');
      // A REGISTER that could not even be sent leaves nothing to wait for: take the agent down and climb
      // the ladder instead of waiting for a resume event.
      void this.dropAgent();
      this.scheduleReconnect();
    });
    this.registerTimer = setTimeout(() => {
      this.registerTimer = null;
      if (gen !== this.generation || registerer.state === RegistererState.Registered) return;
      this.log('register.timeout');
      void this.dropAgent();
      if (this.shouldConnect) this.scheduleReconnect();
    }, REGISTER_TIMEOUT_MS);
  }

  private onUnregistered(gen: number, ua: UserAgent): void {
    this.log('registerer.unregistered');
    const session = this.slots.sessionRef.current;
    const live = sessionIsLive(session);
    if (live && (session as Session).userAgent === ua && ua.transport.isConnected() && this.registerer) {
      // A refresh refused or unanswered on a working socket does not end the call: the line retries the
      // registration on this agent while the call goes on.
      this.log('register.refreshFailed.liveCall');
      this.setStatus('error');
      this.slots.sipIdentityRef.current.active = null;
      noteSipLineRegistered(false);
      this.retryRegistration(gen);
      return;
    }
    this.setStatus('idle');
    this.clearLine();
    if (live) {
      emitSipTransportLost({ reason: 'registration-lapsed', session: session as Session, uaGen: gen, at: Date.now(), error: null });
    }
    // Retired even while a deferred identity switch holds the line, so the switch can start afresh after the call.
    this.retireAgent(ua);
    if (this.shouldConnect) this.scheduleReconnect();
  }

  private retryRegistration(gen: number): void {
    const n = this.attempt;
    const delay = Math.round(RECONNECT_LADDER_S[Math.min(n, 5)] * 1000 * (1 + 0.25 * (this.deps.random ?? Math.random)()));
    if (n < MAX_RECONNECT_ATTEMPTS) this.attempt = n + 1;
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.log('register.retry.schedule', { attempt: n + 1, delay });
    this.reRegisterTimer = setTimeout(() => {
      this.reRegisterTimer = null;
      const reg = this.registerer;
      if (gen !== this.generation || !reg) return;
      try {
        reg.register().catch(() => undefined);
      } catch {
        // the registerer's state listener decides
      }
    }, delay);
  }

  private onRegisterRejected(code: number): void {
    this.log('register.rejected', { code });
    report(`SIP REGISTER rejected: ${code}`, {
      level: 'warning',
      tags: { sipPhase: 'register', statusCode: code, reconnectAttempt: this.attempt },
    });
    void this.dropAgent();
    let reconnect = true;
    if (code === 401 || code === 403) {
      this.authRejections++;
      if (this.authRejections >= AUTH_REJECTION_LIMIT) {
        this.log('register.authError.stopped');
        this.setStatus('auth_error');
        this.slots.setSipErrorDetail(AUTH_STOPPED_DETAIL);
        reconnect = false;
      } else {
        this.setStatus('error');
        this.slots.setSipErrorDetail(AUTH_RETRY_DETAIL);
      }
    } else {
      this.authRejections = 0;
      if (code === 429) {
        this.setStatus('error');
        this.slots.setSipErrorDetail(RATE_LIMIT_DETAIL);
        this.attempt = Math.max(this.attempt, 5);
      } else if (code === 423) {
        this.log('register.423.intervalTooBrief');
        this.setStatus('error');
      } else if (!code || code >= 500) {
        this.setStatus('server_error');
        this.slots.setSipErrorDetail(SERVER_ERROR_DETAIL);
      } else {
        this.setStatus('error');
      }
    }
    if (reconnect && this.shouldConnect) this.scheduleReconnect();
  }

  // --- reconnect ladder ---

  private reportExhaustion(trigger: string): void {
    setTag('sipLadderExhausted', 'true');
    if (this.exhaustionReported) return;
    this.exhaustionReported = true;
    report('SIP reconnect exhausted — client unregistered', {
      level: 'error',
      fingerprint: ['sip-reconnect-exhausted'],
      tags: { sipPhase: 'reconnect-exhausted', gaveUpTrigger: trigger },
    });
  }

  scheduleReconnect(): void {
    if (this.reconnectTimer || this.netCheckInFlight || this.disposed) return;
    const n = this.attempt;
    if (n >= MAX_RECONNECT_ATTEMPTS) {
      this.log('reconnect.maxAttemptsReached');
      this.reportExhaustion('reconnect-ladder');
      this.setStatus('failed');
      this.slots.setSipErrorDetail(EXHAUSTED_DETAIL);
    }
    const base = n >= MAX_RECONNECT_ATTEMPTS ? SUSTAINED_RETRY_MS : RECONNECT_LADDER_S[Math.min(n, 5)] * 1000;
    const delay = Math.round(base * (1 + 0.25 * (this.deps.random ?? Math.random)()));
    if (n < MAX_RECONNECT_ATTEMPTS) this.attempt = n + 1;
    const arm = (event: string) => {
      this.log(event, { attempt: n + 1, delay });
      this.reconnectTimer = setTimeout(() => {
        this.reconnectTimer = null;
        if (this.shouldConnect) void this.start();
      }, delay);
    };
    this.netCheckInFlight = true;
    this.deps.fetchNet().then(
      (net) => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        if (net.isConnected === false) this.log('reconnect.noNetwork.deferred');
        else arm(n >= MAX_RECONNECT_ATTEMPTS ? 'reconnect.sustained.schedule' : 'reconnect.schedule');
      },
      () => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        arm('reconnect.netInfoError.schedule');
      },
    );
  }

  // --- TURN refresh ---

  private scheduleFirstTurnRefresh(gen: number, turn: TurnOutcome): void {
    if (turn.kind === 'ok') this.armTurn(gen, turnRefreshDelayMs(turn.value.ttl), 0);
    else if (turn.kind === 'unconfigured') this.armTurn(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
    else if (turn.kind === 'failed') this.armTurn(gen, TURN_RETRY_BACKOFF_MS[0], 1);
    else {
      void turn.pending.then((late) => {
        if (gen !== this.generation) return;
        if (late.kind === 'ok' && applyIceServersToUa(this.slots.uaRef.current, late.value.iceServers)) {
          this.log('turn.late.applied');
          this.armTurn(gen, turnRefreshDelayMs(late.value.ttl), 0);
        } else if (late.kind === 'unconfigured') this.armTurn(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
        else this.armTurn(gen, TURN_RETRY_BACKOFF_MS[0], 1);
      });
    }
  }

  private armTurn(gen: number, delay: number, failures: number): void {
    this.cancelTurn();
    const ua = this.slots.uaRef.current;
    this.turnTimer = setTimeout(() => {
      this.turnTimer = null;
      if (gen !== this.generation || this.slots.uaRef.current !== ua || !ua) return;
      this.deps.getTurnCredentials().then(
        (value) => {
          if (gen !== this.generation || this.slots.uaRef.current !== ua) return;
          if (value && Array.isArray(value.iceServers) && value.iceServers.length > 0 && applyIceServersToUa(ua, value.iceServers)) {
            this.log('turn.refreshed');
            this.armTurn(gen, turnRefreshDelayMs(value.ttl), 0);
          } else {
            this.armTurn(gen, TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
          }
        },
        (e) => {
          if (gen !== this.generation || this.slots.uaRef.current !== ua) return;
          this.log('turn.refreshFailed');
          this.armTurn(gen, isTurnUnavailable(e) ? TURN_UNCONFIGURED_RECHECK_MS : TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
        },
      );
    }, delay);
  }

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

  private lineUp(): boolean {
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
  private onNetworkDown(): void {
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
