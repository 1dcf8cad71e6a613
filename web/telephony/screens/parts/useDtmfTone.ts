import { useCallback, useEffect, useRef } from 'react';

import { usePreferences } from '../../../src/preferences';
import { setPlaybackAudioMode } from '../../media/callAudio';
import { dtmfClipName, loadClips, type Clip, type ClipName } from './soundClips';

/** Key tones sound in silent mode, duck other audio and stop in the background. */
export const KEY_TONE_AUDIO_MODE = { playsInSilentModeIOS: true, staysActiveInBackground: false, shouldDuckAndroid: true };

const DTMF_CLIPS: ClipName[] = [
  'dtmf-0',
  'dtmf-1',
  'dtmf-2',
  'dtmf-3',
  'dtmf-4',
  'dtmf-5',
  'dtmf-6',
  'dtmf-7',
  'dtmf-8',
  'dtmf-9',
  'dtmf-star',
  'dtmf-hash',
];

// Local key tones of the dialpad (not the DTMF sent into a call), only while `toneDialpad` is on.
export function useDtmfTone(enabled = true): { playTone: (key: string) => void } {
  const { preferences } = usePreferences();
  const toneOn = preferences.toneDialpad;
  const clips = useRef(new Map<ClipName, Clip>());
  useEffect(() => {
    if (!enabled) return undefined;
    let alive = true;
    setPlaybackAudioMode(KEY_TONE_AUDIO_MODE).catch(() => undefined);
    void loadClips(DTMF_CLIPS, () => alive).then((loaded) => {
      if (alive) clips.current = loaded;
    });
    return () => {
      alive = false;
      for (const clip of clips.current.values()) clip.release();
      clips.current = new Map();
    };
  }, [enabled]);
  const playTone = useCallback(
    (key: string) => {
      if (!toneOn) return;
      const name = dtmfClipName(key);
      const clip = name ? clips.current.get(name) : undefined;
      void clip?.replay();
    },
    [toneOn],
  );
  return { playTone };
}
