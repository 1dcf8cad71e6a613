// The SIP line's constants, inputs and pure rules: the identity key, the server address check, credential
// and TURN failures, ICE servers, the peer-connection configuration, and the small promise helpers the line's
// parts share.
import { Registerer, SessionState, UserAgent, type Invitation, type Session, type UserAgentOptions } from 'sip.js';
import { type Ref } from './lineReadiness';
import type { SipCredentials, SipIdentityState, SipLog, SipStatus, TurnCredentials } from '../types';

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

export const TERMINAL_CODES = ['VORN_NO_PBX', 'VORN_NO_EXTENSION', 'VORN_NO_SIP_CREDS'];
export const TERMINAL_MESSAGES = [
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

export function apiStatus(error: unknown): number | null {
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

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export function withLimit<T>(p: Promise<T>, ms: number, message: string): Promise<T> {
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

export function settleWithin(p: Promise<unknown>, ms: number): Promise<void> {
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

export const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function newInstanceId(random: () => number = Math.random): string {
  const hex = (n: number) => Array.from({ length: n }, () => Math.floor(random() * 16).toString(16)).join('');
  const variant = '89ab'[Math.floor(random() * 4)];
  return `${hex(8)}-${hex(4)}-4${hex(3)}-${variant}${hex(3)}-${hex(12)}`;
}

export type TurnOutcome =
  { kind: 'ok'; value: TurnCredentials } | { kind: 'unconfigured' } | { kind: 'failed' } | { kind: 'late'; pending: Promise<TurnOutcome> };

export function disposeRegisterer(reg: Registerer | null): void {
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
export function closeWithoutGoodbye(ua: UserAgent | null, reg: Registerer | null): void {
  try {
    ua?.transport.disconnect().catch(() => undefined);
  } catch {
    // already closed
  }
  disposeRegisterer(reg);
}

/** Lower-case letters and digits, as SIP.js makes its own contact and Via names. */
export function randomToken(length: number, random: () => number): string {
  const chars = 'abcdefghijklmnopqrstuvwxyz0123456789';
  return Array.from({ length }, () => chars[Math.floor(random() * chars.length)]).join('');
}

export const sessionIsLive = (s: Session | null) => !!s && s.state !== SessionState.Terminated;
