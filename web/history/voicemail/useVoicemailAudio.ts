// One voicemail player per screen: streams the expanded message's audio through an audio element.
// Every load carries a generation, so an answer for a message the user has left is dropped.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { PLAYBACK_AUDIO_MODE } from '../playbackAudioMode';
import { getAudioUrl } from '../queries/voicemail';
import { setPlaybackAudioMode } from '../services';
import { VOICEMAIL_AUDIO_ERROR } from './rules';

export interface VoicemailAudioState {
  isLoading: boolean;
  isPlaying: boolean;
  positionMs: number;
  durationMs: number;
  error: string | null;
}

export const INITIAL_AUDIO_STATE: VoicemailAudioState = {
  isLoading: false,
  isPlaying: false,
  positionMs: 0,
  durationMs: 0,
  error: null,
};

type Listeners = Partial<Record<keyof HTMLMediaElementEventMap, () => void>>;

function release(audio: HTMLAudioElement | null, listeners: Listeners) {
  if (!audio) return;
  for (const [name, fn] of Object.entries(listeners)) audio.removeEventListener(name, fn as () => void);
  try {
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
  } catch {
    // unloading a sound never fails the screen
  }
}

/**
 * `onPlaying` runs once per loaded message when its audio really starts playing (the screen marks
 * it read then). The error belongs to the message that failed: choosing another message clears it.
 */
export function useVoicemailAudio(id: string | null, onPlaying?: (id: string) => void) {
  const [state, setState] = useState<VoicemailAudioState>(INITIAL_AUDIO_STATE);
  const errorOf = useRef<string | null>(null);
  const audio = useRef<HTMLAudioElement | null>(null);
  const listeners = useRef<Listeners>({});
  const generation = useRef(0);
  const onPlayingRef = useRef(onPlaying);
  onPlayingRef.current = onPlaying;

  const drop = useCallback(() => {
    generation.current += 1;
    release(audio.current, listeners.current);
    audio.current = null;
    listeners.current = {};
  }, []);

  // An id change (collapse, another message) or unmount stops and unloads the sound.
  useEffect(() => {
    if (id !== null && id !== errorOf.current) errorOf.current = null;
    setState({ ...INITIAL_AUDIO_STATE, error: id !== null && id === errorOf.current ? VOICEMAIL_AUDIO_ERROR : null });
    return drop;
  }, [id, drop]);

  const fail = useCallback((forId: string) => {
    errorOf.current = forId;
    setState({ ...INITIAL_AUDIO_STATE, error: VOICEMAIL_AUDIO_ERROR });
  }, []);

  const play = useCallback(async () => {
    if (!id) return;
    if (audio.current) {
      audio.current.play().catch(() => undefined);
      return;
    }
    drop();
    const gen = generation.current;
    errorOf.current = null;
    setState((s) => ({ ...s, isLoading: true, error: null }));
    try {
      await setPlaybackAudioMode(PLAYBACK_AUDIO_MODE);
      const url = await getAudioUrl(id);
      if (gen !== generation.current) return;
      const el = new Audio();
      el.preload = 'auto';
      let started = false;
      const on: Listeners = {
        playing: () => {
          setState((s) => ({ ...s, isLoading: false, isPlaying: true }));
          if (!started) {
            started = true;
            onPlayingRef.current?.(id);
          }
        },
        pause: () => setState((s) => ({ ...s, isPlaying: false })),
        timeupdate: () => setState((s) => ({ ...s, positionMs: Math.round(el.currentTime * 1000) })),
        durationchange: () => setState((s) => (Number.isFinite(el.duration) ? { ...s, durationMs: Math.round(el.duration * 1000) } : s)),
        ended: () => setState((s) => ({ ...s, isPlaying: false, positionMs: 0 })),
        error: () => {
          if (gen !== generation.current) return;
          drop();
          fail(id);
        },
      };
      for (const [name, fn] of Object.entries(on)) el.addEventListener(name, fn as () => void);
      audio.current = el;
      listeners.current = on;
      el.src = url;
      await el.play();
      if (gen === generation.current) setState((s) => ({ ...s, isLoading: false }));
    } catch {
      if (gen !== generation.current) return;
      drop();
      fail(id);
    }
  }, [id, drop, fail]);

  const pause = useCallback(() => {
    audio.current?.pause();
    setState((s) => ({ ...s, isPlaying: false }));
  }, []);

  const seek = useCallback((ms: number) => {
    const el = audio.current;
    if (!el) return;
    try {
      el.currentTime = Math.max(0, ms) / 1000;
      setState((s) => ({ ...s, positionMs: Math.max(0, ms) }));
    } catch {
      // a sound that cannot seek keeps its position
    }
  }, []);

  const unload = useCallback(() => {
    drop();
    errorOf.current = null;
    setState(INITIAL_AUDIO_STATE);
  }, [drop]);

  // One object while nothing changes: the list's expanded row takes it as a prop.
  return useMemo(() => ({ ...state, play, pause, seek, unload }), [state, play, pause, seek, unload]);
}
