// What the call engine's parts share and publish: its constants, the error of a dial whose failure was
// shown, the session-termination bus, and the slots and services the engine is built with.
import { Invitation, Inviter, UserAgent, type Session } from 'sip.js';
import { stopInboundRing as stopRingtone } from '../media/callAudio';
import { stopBluetoothInbandRing } from './wake/nativeCallBridges';
import { type Ref } from '../line/lineReadiness';
import { type HoldModifiers } from '../recovery/iceRestart';
import type { SipIdentityState, SipState } from '../types';

export const HANGUP_FALLBACK_MS = 1500;
export const EARLY_MEDIA_POLL_MS = 250;
export const EARLY_MEDIA_MAX_MS = 180000;
export const ALREADY_ACTIVE_MESSAGE = 'A call is already active';

/**
 * A dial whose failure the user has already been shown. It carries the cancelled-dial mark so that callers
 * stay silent and open no in-call screen for a call that never started.
 */
export class CallFailureShownError extends Error {
  readonly dialCancelled = true;
  readonly failureShown = true;
  constructor(cause?: unknown) {
    super('Call failed');
    this.name = 'CallFailureShownError';
    (this as { cause?: unknown }).cause = cause;
  }
}

// --- session-termination bus ---

export const terminatedListeners = new Set<(id: string) => void>();
export function onCallSessionTerminated(listener: (id: string) => void): () => void {
  terminatedListeners.add(listener);
  return () => {
    terminatedListeners.delete(listener);
  };
}
export function emitCallSessionTerminated(id: string | null | undefined): void {
  if (!id) return;
  for (const l of Array.from(terminatedListeners)) {
    try {
      l(id);
    } catch {
      // ignored
    }
  }
}
export function sessionIdOf(session: unknown): string | null {
  try {
    const id = (session as { id?: unknown } | null)?.id;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}

// --- inputs ---

export interface EngineSlots {
  uaRef: Ref<UserAgent | null>;
  sessionRef: Ref<Session | null>;
  heldSessionRef: Ref<Session | null>;
  consultSessionRef: Ref<Session | null>;
  localStreamRef: Ref<{ getTracks: () => MediaStreamTrack[] } | null>;
  realmRef: Ref<string>;
  sipIdentityRef: Ref<SipIdentityState>;
  waitForSipReadyRef: Ref<
    (((timeout?: number, isAborted?: () => boolean) => Promise<boolean>) & { canBecomeReady?: () => boolean }) | null
  >;
  prefsRef: Ref<{ doNotDisturb?: boolean; vibrateOnCall?: boolean; hideCallerId?: boolean; defaultSpeakerMode?: boolean }>;
  /** The published state as last dispatched, read back between renders (mute, hold, the held party). */
  stateRef: Ref<SipState>;
}

export interface EngineDeps {
  infoAlert: (title: string, message?: string) => void;
  notify: (r: { title: string; body: string; tag?: string; onClick?: () => void }) => void;
  closeNotification: (tag: string) => void;
  focusMainWindow: () => Promise<void>;
  isDesktopShell: () => boolean;
  getInboundEndRejectOptions: (reason: string) => { statusCode: number; reasonPhrase: string };
  haptic?: () => void;
  /** The re-INVITE modifiers that keep a call's hold state (hold or resume rewrite); none keeps the session's own. */
  holdModifiers?: HoldModifiers;
}

export type Outcome = { statusCode: number; reasonPhrase: string };

/** Whenever ringing stops: the ringtone, and the in-band ring of a phone's Bluetooth headset. */
export function stopInboundRing(): void {
  stopRingtone();
  stopBluetoothInbandRing();
}

export const isInvitation = (s: unknown): s is Invitation => s instanceof Invitation;
export const isInviter = (s: unknown): s is Inviter => s instanceof Inviter;
