import { useCallback, useEffect, useRef } from 'react';

import { usePreferences } from '../../src/preferences';
import { loadClips, type Clip, type ClipName } from './soundClips';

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
      if (!on) return;
      void clips.current.get(name)?.replay();
    },
    [on],
  );
  return { playHangup: useCallback(() => play('hangup'), [play]), playAnswer: useCallback(() => play('answer'), [play]) };
}
