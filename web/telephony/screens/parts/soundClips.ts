// Short UI clips (keypad tones, answer and hang-up sounds) bundled with the front end.
import { Asset } from 'expo-asset';

export type ClipName =
  | 'dtmf-0'
  | 'dtmf-1'
  | 'dtmf-2'
  | 'dtmf-3'
  | 'dtmf-4'
  | 'dtmf-5'
  | 'dtmf-6'
  | 'dtmf-7'
  | 'dtmf-8'
  | 'dtmf-9'
  | 'dtmf-star'
  | 'dtmf-hash'
  | 'answer'
  | 'hangup';

const SOURCES: Record<ClipName, unknown> = {
  'dtmf-0': require('../../../assets/sounds/dtmf-0.mp3'),
  'dtmf-1': require('../../../assets/sounds/dtmf-1.mp3'),
  'dtmf-2': require('../../../assets/sounds/dtmf-2.mp3'),
  'dtmf-3': require('../../../assets/sounds/dtmf-3.mp3'),
  'dtmf-4': require('../../../assets/sounds/dtmf-4.mp3'),
  'dtmf-5': require('../../../assets/sounds/dtmf-5.mp3'),
  'dtmf-6': require('../../../assets/sounds/dtmf-6.mp3'),
  'dtmf-7': require('../../../assets/sounds/dtmf-7.mp3'),
  'dtmf-8': require('../../../assets/sounds/dtmf-8.mp3'),
  'dtmf-9': require('../../../assets/sounds/dtmf-9.mp3'),
  'dtmf-star': require('../../../assets/sounds/dtmf-star.mp3'),
  'dtmf-hash': require('../../../assets/sounds/dtmf-hash.mp3'),
  answer: require('../../../assets/sounds/answer.mp3'),
  hangup: require('../../../assets/sounds/hangup.mp3'),
};

export function dtmfClipName(key: string): ClipName | null {
  if (/^[0-9]$/.test(key)) return `dtmf-${key}` as ClipName;
  if (key === '*') return 'dtmf-star';
  if (key === '#') return 'dtmf-hash';
  return null;
}

export interface Clip {
  /** Plays the clip from the start once `before` (the playback mode, say) has settled. */
  replay(before?: () => Promise<unknown>): Promise<void>;
  /** Lets the clip's media go; a sound already asked for is heard to its end first. */
  release(): void;
}

// How long a released clip may take to finish a sound asked for before it goes anyway.
const RELEASE_AFTER_PLAY_MS = 3000;

function clipUri(name: ClipName): string {
  const ref: unknown = SOURCES[name];
  if (typeof ref === 'string') return ref;
  if (typeof ref === 'number') return Asset.fromModule(ref).uri ?? '';
  const uri = (ref as { uri?: unknown } | null)?.uri;
  return typeof uri === 'string' ? uri : '';
}

// Loads one clip without playing it; resolves to null when it cannot be loaded.
export async function loadClip(name: ClipName): Promise<Clip | null> {
  let audio: HTMLAudioElement;
  try {
    const uri = clipUri(name);
    if (!uri || typeof Audio === 'undefined') return null;
    audio = new Audio(uri);
    audio.preload = 'auto';
    audio.load?.();
  } catch {
    return null;
  }
  // A sound is asked for from the press until its end. A clip released meanwhile (the hang-up sound of
  // a screen the call's end takes away) lets go once it has been heard; one let go while a play was
  // still on its way would sit waiting for a source, and the engine would keep it for good.
  let sounding = false;
  let released = false;
  let freed = false;
  let fallback: ReturnType<typeof setTimeout> | null = null;
  const free = () => {
    if (freed) return;
    freed = true;
    if (fallback) clearTimeout(fallback);
    try {
      audio.pause();
      audio.removeAttribute('src');
      audio.load?.();
    } catch {
      // already gone
    }
  };
  const quiet = () => {
    sounding = false;
    if (released) free();
  };
  audio.addEventListener?.('ended', quiet);
  return {
    async replay(before) {
      if (released) return;
      sounding = true;
      try {
        await before?.();
        audio.currentTime = 0;
        await audio.play();
      } catch {
        // a clip that cannot play stays silent
        quiet();
      }
    },
    release() {
      if (released) return;
      released = true;
      if (!sounding) free();
      else fallback = setTimeout(free, RELEASE_AFTER_PLAY_MS);
    },
  };
}

// Loads several clips in parallel; clips that finish after `isAlive()` turns false are released at once.
export async function loadClips(names: readonly ClipName[], isAlive: () => boolean): Promise<Map<ClipName, Clip>> {
  const loaded = new Map<ClipName, Clip>();
  await Promise.all(
    names.map(async (name) => {
      const clip = await loadClip(name).catch(() => null);
      if (!clip) return;
      if (!isAlive()) clip.release();
      else loaded.set(name, clip);
    }),
  );
  return loaded;
}
