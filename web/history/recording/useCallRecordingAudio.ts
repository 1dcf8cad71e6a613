// One recording player per call: loads on the first play, keeps the sound for replays and frees
// the sound and its local object when the call changes or the screen goes away.
import { Audio, type AVPlaybackStatus } from 'expo-av';
import { useCallback, useEffect, useRef, useState } from 'react';

import { getRecordingAudio } from '../queries/insights';
import { PLAYBACK_AUDIO_MODE } from '../playbackAudioMode';
import { setPlaybackAudioMode } from '../services';
import type { RecordingScope } from '../types';
import { isWebAddress, preparePlayableRecording, recordingErrorMessage, type PlayableRecording } from './playable';

export interface CallRecordingAudioState {
  isLoading: boolean;
  isPlaying: boolean;
  positionMs: number;
  durationMs: number;
  scope: RecordingScope | null;
  error: string | null;
}

export const INITIAL_RECORDING_STATE: CallRecordingAudioState = {
  isLoading: false,
  isPlaying: false,
  positionMs: 0,
  durationMs: 0,
  scope: null,
  error: null,
};

export function useCallRecordingAudio(uniqueid: string | undefined) {
  const [state, setState] = useState<CallRecordingAudioState>(INITIAL_RECORDING_STATE);
  const generation = useRef(0);
  const sound = useRef<Audio.Sound | null>(null);
  const prepared = useRef<PlayableRecording | null>(null);
  const loading = useRef(false);

  const patch = useCallback((next: Partial<CallRecordingAudioState>) => setState((s) => ({ ...s, ...next })), []);

  // A new id or the end of the screen supersedes every load still running.
  useEffect(() => {
    setState(INITIAL_RECORDING_STATE);
    return () => {
      generation.current += 1;
      loading.current = false;
      const s = sound.current;
      const p = prepared.current;
      sound.current = null;
      prepared.current = null;
      void (async () => {
        try {
          await s?.unloadAsync();
        } catch {
          // already gone
        }
        p?.release();
      })();
    };
  }, [uniqueid]);

  const play = useCallback(async () => {
    if (!uniqueid) return;
    if (sound.current) {
      try {
        await sound.current.playAsync();
        patch({ isPlaying: true });
      } catch (error) {
        patch({ isPlaying: false, error: recordingErrorMessage(error) });
      }
      return;
    }
    if (loading.current) return;
    loading.current = true;
    const gen = ++generation.current;
    const current = () => gen === generation.current;
    let ready: PlayableRecording | null = null;
    patch({ isLoading: true, error: null });
    try {
      await setPlaybackAudioMode(PLAYBACK_AUDIO_MODE);
      const audio = await getRecordingAudio(uniqueid);
      if (!current()) {
        patch({ isLoading: false });
        return;
      }
      if (!isWebAddress(audio.url)) throw new Error('recording address is not a web address');
      patch({ scope: audio.scope === 'segments' ? 'segments' : 'master' });
      ready = await preparePlayableRecording(audio.url, uniqueid);
      if (!current()) {
        ready.release();
        return;
      }
      const onStatus = (status: AVPlaybackStatus) => {
        if (!current() || !status.isLoaded) return;
        if (status.didJustFinish) {
          setState((s) => ({ ...s, isPlaying: false, positionMs: 0 }));
          return;
        }
        setState((s) => ({
          ...s,
          isPlaying: status.isPlaying,
          positionMs: status.positionMillis,
          durationMs: status.durationMillis ?? s.durationMs,
        }));
      };
      const created = await Audio.Sound.createAsync({ uri: ready.uri }, { shouldPlay: true }, onStatus);
      if (!current()) {
        try {
          await created.sound.unloadAsync();
        } catch {
          // ignored
        }
        ready.release();
        return;
      }
      sound.current = created.sound;
      prepared.current = ready;
      patch({ isLoading: false, isPlaying: true });
    } catch (error) {
      ready?.release();
      if (current()) patch({ isLoading: false, isPlaying: false, error: recordingErrorMessage(error) });
    } finally {
      if (current()) loading.current = false;
    }
  }, [uniqueid, patch]);

  const pause = useCallback(async () => {
    try {
      await sound.current?.pauseAsync();
    } catch {
      // ignored
    }
    patch({ isPlaying: false });
  }, [patch]);

  const seek = useCallback(
    async (positionMs: number) => {
      if (!sound.current) return;
      const to = Math.max(0, Math.floor(positionMs));
      try {
        await sound.current.setPositionAsync(to);
        patch({ positionMs: to });
      } catch {
        // the sound went away meanwhile
      }
    },
    [patch],
  );

  return { ...state, play, pause, seek };
}
