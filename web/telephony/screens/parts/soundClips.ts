// Short UI clips (keypad tones, answer and hang-up sounds) bundled with the front end.
import { Asset } from 'expo-asset';

export type ClipName =
  | 'dtmf-0' | 'dtmf-1' | 'dtmf-2' | 'dtmf-3' | 'dtmf-4' | 'dtmf-5' | 'dtmf-6' | 'dtmf-7' | 'dtmf-8' | 'dtmf-9'
  | 'dtmf-star' | 'dtmf-hash' | 'answer' | 'hangup';

/* eslint-disable @typescript-eslint/no-require-imports */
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
/* eslint-enable @typescript-eslint/no-require-imports */

export function dtmfClipName(key: string): ClipName | null {
  if (/^[0-9]$/.test(key)) return `dtmf-${key}` as ClipName;
  if (key === '*') return 'dtmf-star';
  if (key === '#') return 'dtmf-hash';
  return null;
}

export interface Clip {
  replay(): Promise<void>;
  release(): void;
}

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
  return {
    async replay() {
      try {
        audio.currentTime = 0;
        await audio.play();
      } catch {
        // a clip that cannot play stays silent
      }
    },
    release() {
      try {
        audio.pause();
        audio.removeAttribute('src');
        audio.load?.();
      } catch {
        // already gone
      }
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
