// Page-wide call audio: the hidden remote audio element and its output device, ringback, the ringtone with
// the web view's autoplay refusal, mute, live microphone switching, local tracks and the microphone alerts.
import { useSyncExternalStore } from 'react';

import {
  confirmAlert,
  getPreferredInputDeviceId,
  getPreferredOutputDeviceId,
  infoAlert,
  isDesktopShell,
  openAppSettings,
  subscribeAudioPreferences,
} from '../frame';
import { mediaDevices } from './webrtc';

export const INBOUND_RING_BLOCKED_COPY = 'Sound is blocked by your browser. Click anywhere to hear the ringtone.';
export const MIC_BLOCKED_TITLE = 'Microphone blocked';
export const REMOTE_AUDIO_STYLE = 'position:absolute;width:0;height:0;opacity:0;pointer-events:none;left:-9999px;top:-9999px';

const RINGBACK_SOUND: unknown = require('../../assets/sounds/ringback-na.mp3');
const RINGTONE_SOUND: unknown = require('../../assets/sounds/ringtone-na.mp3');

export function soundPath(ref: unknown): string {
  if (typeof ref === 'string') return ref;
  if (ref && typeof ref === 'object') {
    const r = ref as { uri?: unknown; default?: unknown };
    if (typeof r.uri === 'string') return r.uri;
    if (typeof r.default === 'string') return r.default;
    if (r.default && typeof r.default === 'object') return soundPath(r.default);
  }
  if (typeof ref === 'number') {
    try {
      // eslint-disable-next-line @typescript-eslint/no-require-imports -- loaded inside the try, so a failed load answers no path
      const { Asset } = require('expo-asset') as { Asset: { fromModule: (m: number) => { uri: string } } };
      return Asset.fromModule(ref).uri ?? '';
    } catch {
      return '';
    }
  }
  return '';
}

export interface Player {
  loop: boolean;
  volume: number;
  currentTime: number;
  play: () => Promise<void> | void;
  pause: () => void;
  removeAttribute?: (name: string) => void;
  load?: () => void;
}

let createPlayer = (path: string): Player => new Audio(path) as unknown as Player;

/** Test seam: the page's audio player constructor. */
export function __setPlayerFactory(factory: (path: string) => Player): void {
  createPlayer = factory;
}

// --- remote audio element ---

let remoteAudio: HTMLAudioElement | null = null;
let sinkSubscribed = false;

export function getRemoteAudioElement(): HTMLAudioElement {
  if (remoteAudio) return remoteAudio;
  if (typeof document === 'undefined') throw new Error('getRemoteAudioElement called before document is available');
  const el = document.createElement('audio');
  el.autoplay = true;
  el.setAttribute('playsinline', '');
  el.setAttribute('data-orvik-remote', '');
  el.setAttribute('style', REMOTE_AUDIO_STYLE);
  document.body.appendChild(el);
  remoteAudio = el;
  void applyRemoteSinkId();
  if (!sinkSubscribed) {
    sinkSubscribed = true;
    subscribeAudioPreferences(() => {
      void applyRemoteSinkId();
    });
  }
  return el;
}

export async function applyRemoteSinkId(): Promise<void> {
  const el = remoteAudio as (HTMLAudioElement & { setSinkId?: (id: string) => Promise<void> }) | null;
  if (!el || typeof el.setSinkId !== 'function') return;
  try {
    await el.setSinkId(getPreferredOutputDeviceId() ?? '');
  } catch {
    // a refused device keeps the current one
  }
}

export async function startAudio(): Promise<void> {
  getRemoteAudioElement();
  stopRingback();
}

export function stopAudio(): void {
  if (typeof document !== 'undefined') {
    try {
      const el = document.querySelector('audio[data-orvik-remote]') as HTMLAudioElement | null;
      if (el) {
        el.pause();
        el.srcObject = null;
      }
    } catch {
      // ignored
    }
  }
  stopRingback();
  stopInboundRing();
}

// --- ringback ---

let ringback: Player | null = null;

function silence(p: Player | null): void {
  if (!p) return;
  try {
    p.pause();
  } catch {
    // ignored
  }
  try {
    p.currentTime = 0;
  } catch {
    // ignored
  }
}

// A player that is done with drops its source at once: each call makes its own, and one let go still
// holding a loaded source keeps the engine's media player (and its buffers) until a collection.
function release(p: Player | null): void {
  if (!p) return;
  silence(p);
  try {
    p.removeAttribute?.('src');
    p.load?.();
  } catch {
    // already gone
  }
}

export function startRingback(): void {
  if (ringback) release(ringback);
  try {
    const p = createPlayer(soundPath(RINGBACK_SOUND));
    p.loop = true;
    p.volume = 0.7;
    ringback = p;
    Promise.resolve(p.play()).catch(() => undefined);
  } catch {
    ringback = null;
  }
}

export function stopRingback(): void {
  if (!ringback) return;
  release(ringback);
  ringback = null;
}

export const isRingbackPlaying = () => ringback !== null;

// --- ringtone and the blocked flag ---

let ringtone: Player | null = null;
let ringBlocked = false;
let ringGeneration = 0;
let gestureCleanup: (() => void) | null = null;
const blockedListeners = new Set<() => void>();

function setRingBlocked(value: boolean): void {
  if (ringBlocked === value) return;
  ringBlocked = value;
  for (const l of Array.from(blockedListeners)) {
    try {
      l();
    } catch {
      // ignored
    }
  }
}

export const isInboundRingBlocked = () => ringBlocked;

export function subscribeInboundRingBlocked(listener: () => void): () => void {
  blockedListeners.add(listener);
  return () => {
    blockedListeners.delete(listener);
  };
}

export function useInboundRingBlocked(): boolean {
  return useSyncExternalStore(subscribeInboundRingBlocked, isInboundRingBlocked, isInboundRingBlocked);
}

export function isAutoplayBlockedError(failure: unknown): boolean {
  return !!failure && typeof failure === 'object' && (failure as { name?: unknown }).name === 'NotAllowedError';
}

export function clearInboundRingBlocked(): void {
  ringGeneration++;
  if (gestureCleanup) {
    gestureCleanup();
    gestureCleanup = null;
  }
  setRingBlocked(false);
}

export function trackInboundRingPlay(
  player: Player,
  started: Promise<unknown> | unknown,
  doc: Document | undefined = typeof document === 'undefined' ? undefined : document,
  defer: (fn: () => void) => void = (fn) => setTimeout(fn, 0),
): void {
  clearInboundRingBlocked();
  const gen = ringGeneration;
  Promise.resolve(started).then(
    () => {
      if (gen === ringGeneration) setRingBlocked(false);
    },
    (failure) => {
      if (gen !== ringGeneration || !isAutoplayBlockedError(failure)) return;
      setRingBlocked(true);
      if (!doc) return;
      const onGesture = () => {
        cleanup();
        defer(() => {
          if (gen !== ringGeneration) return;
          Promise.resolve()
            .then(() => player.play())
            .then(
              () => {
                if (gen === ringGeneration) setRingBlocked(false);
              },
              () => undefined,
            );
        });
      };
      const cleanup = () => {
        doc.removeEventListener('pointerup', onGesture);
        doc.removeEventListener('keydown', onGesture);
        if (gestureCleanup === cleanup) gestureCleanup = null;
      };
      doc.addEventListener('pointerup', onGesture);
      doc.addEventListener('keydown', onGesture);
      gestureCleanup = cleanup;
    },
  );
}

export function startInboundRing(_options?: unknown): void {
  if (ringtone) release(ringtone);
  try {
    const p = createPlayer(soundPath(RINGTONE_SOUND));
    p.loop = true;
    p.volume = 1.0;
    ringtone = p;
    let started: unknown;
    try {
      started = p.play();
    } catch (e) {
      started = Promise.reject(e);
    }
    trackInboundRingPlay(p, started);
  } catch {
    ringtone = null;
  }
}

export function stopInboundRing(_options?: unknown): void {
  clearInboundRingBlocked();
  if (!ringtone) return;
  release(ringtone);
  ringtone = null;
}

export const isRingtonePlaying = () => ringtone !== null;

// --- tracks ---

export function setMuted(pc: RTCPeerConnection | null | undefined, muted: boolean): void {
  if (!pc) return;
  for (const sender of pc.getSenders()) {
    if (sender.track && sender.track.kind === 'audio') sender.track.enabled = !muted;
  }
}

/**
 * Puts a microphone of that device in place of the call's; `enabled` carries the call's muted or held
 * state over to the new track before it sends anything.
 */
export async function switchInputDevice(pc: RTCPeerConnection, deviceId: string, enabled = true): Promise<void> {
  const stream = await mediaDevices().getUserMedia({ audio: { deviceId: { exact: deviceId } }, video: false });
  const track = stream.getAudioTracks()[0];
  if (!track) {
    stream.getTracks().forEach((t) => t.stop());
    return;
  }
  track.enabled = enabled;
  let replaced = 0;
  for (const sender of pc.getSenders()) {
    const old = sender.track;
    if (!old || old.kind !== 'audio') continue;
    await sender.replaceTrack(track);
    replaced++;
    try {
      old.stop();
    } catch {
      // ignored
    }
  }
  if (replaced === 0) stream.getTracks().forEach((t) => t.stop());
}

export function releaseStream(stream: { getTracks?: () => MediaStreamTrack[] } | MediaStreamTrack[] | null | undefined): void {
  if (!stream) return;
  const tracks = Array.isArray(stream) ? stream : typeof stream.getTracks === 'function' ? stream.getTracks() : [];
  for (const t of tracks) {
    try {
      t.stop();
    } catch {
      // ignored
    }
  }
}

export async function getLocalStream(): Promise<MediaStream> {
  const preferred = getPreferredInputDeviceId();
  try {
    return await mediaDevices().getUserMedia({
      audio: preferred ? { deviceId: { exact: preferred } } : true,
      video: false,
    });
  } catch {
    return mediaDevices().getUserMedia({ audio: true, video: false });
  }
}

// --- microphone permission and alerts ---

export type MicPurpose = 'make' | 'answer';

export async function requestMicPermission(_purpose: MicPurpose): Promise<boolean> {
  return true;
}

export function micBlockedMessage(purpose: MicPurpose, platform: 'desktop' | 'browser' | string): string {
  if (platform === 'browser') {
    return purpose === 'make'
      ? 'Your browser is blocking the microphone, so the call could not be placed. Click the lock or site-settings icon in the address bar, set Microphone to Allow, then try again.'
      : 'Your browser is blocking the microphone, so the call could not be answered. Click the lock or site-settings icon in the address bar and set Microphone to Allow so your next call connects.';
  }
  return purpose === 'make'
    ? 'Your computer is blocking the microphone for Korvanet Orvik, so the call could not be placed. Allow microphone access for Korvanet Orvik in your system privacy settings, then try again.'
    : 'Your computer is blocking the microphone for Korvanet Orvik, so the call could not be answered. Allow microphone access for Korvanet Orvik in your system privacy settings so your next call connects.';
}

export function showMicBlockedAlert(purpose: MicPurpose): void {
  try {
    infoAlert(MIC_BLOCKED_TITLE, micBlockedMessage(purpose, isDesktopShell() ? 'desktop' : 'browser'));
  } catch {
    // ignored
  }
}

export function showMicDeniedAlert(purpose: MicPurpose): void {
  try {
    confirmAlert({
      title: 'Microphone Required',
      message: `Korvanet Orvik needs microphone access to ${purpose === 'make' ? 'make' : 'answer'} calls. Enable it in Settings, then try again.`,
      confirmText: 'Open Settings',
      cancelText: 'Not now',
      onConfirm: () => {
        void openAppSettings();
      },
    });
  } catch {
    // ignored
  }
}

// --- mobile-only routing: nothing to do in the web view ---

export const setSpeaker = (_on?: unknown) => undefined;
export const applyAudioRouteIOS = (_v?: unknown) => undefined;
export const setCallKitAudioOwnership = (_v?: unknown) => undefined;
export const reassertIOSOutboundSpeaker = (_v?: unknown) => undefined;
export const startOutboundRingbackOnCallRoute = (_v?: unknown) => false;
export const requestBluetoothConnectPermission = async () => true;

export {
  enterIOSCallAudioMode,
  exitIOSCallAudioMode,
  isIOSCallAudioHeld,
  setPlaybackAudioMode,
  shouldApplyExpoAudioMode,
} from './playbackAudioMode';
