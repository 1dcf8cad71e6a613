// Line readiness shared by the engine and the dialling paths.
import { breadcrumb } from '../diagnostics/telemetry';
import type { SipIdentityState, SipLineHealth, SipLog, SipLogEntry, SipTransportLostEvent } from '../types';

export const SIP_READY_WAIT_MS = 10000;
export const SIP_READY_POLL_MS = 150;
export const SIP_READY_REKICK_MS = 3000;
export const MAX_SIP_EVENTS = 200;
export const SIP_NOT_READY_MESSAGE = "Couldn't connect to your line. Check your connection and try again.";

export class DialCancelledError extends Error {
  readonly dialCancelled = true;
  constructor() {
    super('Call cancelled');
    this.name = 'DialCancelledError';
  }
}

export function isDialCancelledError(value: unknown): boolean {
  return !!value && typeof value === 'object' && (value as { dialCancelled?: unknown }).dialCancelled === true;
}

export interface Ref<T> {
  current: T;
}

export function isSipReady(o: { uaRef: Ref<unknown>; sipIdentityRef: Ref<SipIdentityState> }): boolean {
  const id = o.sipIdentityRef.current;
  return !!o.uaRef.current && id.active !== null && id.active === id.desired;
}

export function isSipIdentityMismatch(o: { sipIdentityRef: Ref<SipIdentityState> }): boolean {
  const id = o.sipIdentityRef.current;
  return id.active !== null && id.active !== id.desired;
}

export interface WaitForSipReadyOptions {
  uaRef: Ref<unknown>;
  sipIdentityRef: Ref<SipIdentityState>;
  timeoutMs?: number;
  pollMs?: number;
  kick?: () => void;
  canBecomeReady?: () => boolean;
  isAborted?: () => boolean;
}

export function waitForSipReady(o: WaitForSipReadyOptions): Promise<boolean> {
  const timeoutMs = o.timeoutMs ?? SIP_READY_WAIT_MS;
  const pollMs = o.pollMs ?? SIP_READY_POLL_MS;
  const ready = () => isSipReady(o);
  const giveUp = () => {
    if (isSipIdentityMismatch(o)) return true;
    if (o.isAborted && o.isAborted()) return true;
    if (o.canBecomeReady) {
      try {
        if (o.canBecomeReady() === false) return true;
      } catch {
        // a failing test counts as able to become ready
      }
    }
    return false;
  };
  if (ready()) return Promise.resolve(true);
  if (giveUp()) return Promise.resolve(false);
  const kick = () => {
    try {
      o.kick?.();
    } catch {
      // ignored
    }
  };
  kick();
  const start = Date.now();
  let rekicked = false;
  return new Promise<boolean>((resolve) => {
    let done = false;
    const finish = (value: boolean) => {
      if (done) return;
      done = true;
      clearInterval(poll);
      clearTimeout(limit);
      resolve(value);
    };
    const poll = setInterval(() => {
      if (ready()) return finish(true);
      if (giveUp()) return finish(false);
      if (!rekicked && !o.uaRef.current && Date.now() - start >= SIP_READY_REKICK_MS) {
        rekicked = true;
        kick();
      }
    }, pollMs);
    const limit = setTimeout(() => finish(ready()), timeoutMs);
  });
}

export function createSipLog(list: Ref<SipLogEntry[]>): SipLog {
  return (event, data) => {
    const entries = list.current;
    if (entries.length >= MAX_SIP_EVENTS) entries.shift();
    entries.push({ ts: Date.now(), event, data });
    breadcrumb('sip', event, data);
  };
}

// --- page-wide line health ---

let health: SipLineHealth = { registered: false, transportSuspect: false, lastInboundAt: null };
const healthListeners = new Set<(h: SipLineHealth) => void>();
const lostListeners = new Set<(e: SipTransportLostEvent) => void>();

export function getSipLineHealth(): SipLineHealth {
  return health;
}

export function isSipLineHonestlyRegistered(): boolean {
  return health.registered && !health.transportSuspect;
}

export function onSipLineHealthChange(listener: (h: SipLineHealth) => void): () => void {
  healthListeners.add(listener);
  return () => healthListeners.delete(listener);
}

function noteHealth(next: SipLineHealth): void {
  const prev = health;
  if (prev.registered === next.registered && prev.transportSuspect === next.transportSuspect && prev.lastInboundAt === next.lastInboundAt) {
    return;
  }
  health = next;
  if (prev.registered === next.registered && prev.transportSuspect === next.transportSuspect) return;
  for (const l of Array.from(healthListeners)) {
    try {
      l(next);
    } catch {
      // one listener never stops the others
    }
  }
}

export function noteSipLineRegistered(registered: boolean): void {
  noteHealth({ ...health, registered, transportSuspect: false });
}

export function noteSipTransportSuspect(suspect: boolean): void {
  noteHealth({ ...health, transportSuspect: suspect });
}

export function noteSipTransportInbound(at: number = Date.now()): void {
  noteHealth({ ...health, lastInboundAt: at, transportSuspect: false });
}

export function onSipTransportLost(listener: (e: SipTransportLostEvent) => void): () => void {
  lostListeners.add(listener);
  return () => lostListeners.delete(listener);
}

export function emitSipTransportLost(event: SipTransportLostEvent): void {
  for (const l of Array.from(lostListeners)) {
    try {
      l(event);
    } catch {
      // ignored
    }
  }
}
