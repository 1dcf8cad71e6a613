import { useCallback, useEffect, useRef } from 'react';

import { usePreferences } from '../../src/preferences';
import { setPlaybackAudioMode } from '../callAudio';
import { loadClips, type Clip, type ClipName } from './soundClips';

/** The answer and hang-up sounds follow the silent switch, duck other audio and stop in the background. */
export const CALL_CONTROL_AUDIO_MODE = { playsInSilentModeIOS: false, shouldDuckAndroid: true, staysActiveInBackground: false };

async function playWithMode(clip: Clip): Promise<void> {
  await setPlaybackAudioMode(CALL_CONTROL_AUDIO_MODE).catch(() => undefined);
  await clip.replay().catch(() => undefined);
  await setPlaybackAudioMode(CALL_CONTROL_AUDIO_MODE).catch(() => undefined);
}

// The answer and hang-up sounds of the in-call screen, only while `toneCallControl` is on.
export function useCallControlFeedback(): { playHangup: () => void; playAnswer: () => void } {
  const { preferences } = usePreferences();
  const on = preferences.toneCallControl;
  const clips = useRef(new Map<ClipName, Clip>());
  useEffect(() => {
    let alive = true;
    void loadClips(['hangup', 'answer'], () => alive).then((loaded) => {
      if (alive) clips.current = loaded;
    });
    return () => {
      alive = false;
      for (const clip of clips.current.values()) clip.release();
      clips.current = new Map();
    };
  }, []);
  const play = useCallback(
    (name: ClipName) => {
      const clip = clips.current.get(name);
      if (on && clip) void playWithMode(clip);
    },
    [on],
  );
  return { playHangup: useCallback(() => play('hangup'), [play]), playAnswer: useCallback(() => play('answer'), [play]) };
}
