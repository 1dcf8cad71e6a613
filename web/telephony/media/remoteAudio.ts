// The page plays the far end of exactly one call: the call the user talks to. Each connection keeps one
// stream of its inbound audio tracks, so switching between calls (swap, promotion, a consult and back)
// hands the audio element that call's stream again instead of leaving the previous call's on it.
import type { Session } from 'sip.js';

import { applyRemoteSinkId, getRemoteAudioElement } from './callAudio';
import { peerConnectionOf } from './holdSdp';

const streams = new WeakMap<RTCPeerConnection, MediaStream>();
let heard: RTCPeerConnection | null = null;

function play(el: HTMLAudioElement): void {
  void applyRemoteSinkId()
    .then(() => el.play())
    .catch(() => undefined);
}

function streamOf(pc: RTCPeerConnection): MediaStream {
  let stream = streams.get(pc);
  if (!stream) {
    const s = new MediaStream();
    streams.set(pc, s);
    // tracks that arrive later (early media first, the answer's afterwards) join the same stream
    pc.addEventListener('track', (e: RTCTrackEvent) => {
      if (e.track.kind !== 'audio' || s.getTracks().includes(e.track)) return;
      s.addTrack(e.track);
      if (heard === pc) play(getRemoteAudioElement());
    });
    stream = s;
  }
  for (const r of pc.getReceivers()) {
    if (r.track && r.track.kind === 'audio' && !stream.getTracks().includes(r.track)) stream.addTrack(r.track);
  }
  return stream;
}

/** Plays this connection's inbound audio, and nothing else. */
export function playConnectionAudio(pc: RTCPeerConnection | undefined): void {
  if (!pc || typeof MediaStream === 'undefined') return;
  const el = getRemoteAudioElement();
  const stream = streamOf(pc);
  heard = pc;
  if (el.srcObject !== stream) {
    el.srcObject = stream;
    play(el);
  } else if (el.paused) {
    play(el);
  }
}

/** Plays the far end of this call (nothing when it has no connection yet). */
export function playCallAudio(session: Session | null | undefined): void {
  playConnectionAudio(peerConnectionOf(session));
}

/** The connection whose audio the page plays, while the element holds its stream. */
export function heardConnection(): RTCPeerConnection | null {
  if (!heard || typeof document === 'undefined') return null;
  const el = document.querySelector('audio[data-orvik-remote]') as HTMLAudioElement | null;
  return el && el.srcObject === streams.get(heard) ? heard : null;
}

/** The calls are over (the element was emptied): the page holds on to none of their connections. */
export function forgetHeardConnection(): void {
  heard = null;
}
