// Names the speakers of a transcript: the caller and callee roles become "You" or the other
// party, diarisation labels (SPEAKER_00, speaker-1) become Speaker 1, 2, … in order of appearance.
import type { TranscriptSegment } from './types';

const GENERIC = /^SPEAKER[_-]?\d+$/i;

export function createSpeakerLabeler(
  segments: readonly Pick<TranscriptSegment, 'speaker'>[],
  { userIsCaller, remotePartyLabel }: { userIsCaller: boolean; remotePartyLabel: string },
): (speaker: string | null | undefined) => string | null {
  const numbers = new Map<string, number>();
  for (const s of segments) {
    const key = typeof s.speaker === 'string' ? s.speaker.trim().toUpperCase() : '';
    if (GENERIC.test(key) && !numbers.has(key)) numbers.set(key, numbers.size + 1);
  }
  return (speaker) => {
    const text = typeof speaker === 'string' ? speaker.trim() : '';
    if (!text) return null;
    const lower = text.toLowerCase();
    if (lower === 'caller') return userIsCaller ? 'You' : remotePartyLabel;
    if (lower === 'callee') return userIsCaller ? remotePartyLabel : 'You';
    if (GENERIC.test(text)) {
      const n = numbers.get(text.toUpperCase());
      return n === undefined ? null : `Speaker ${n}`;
    }
    return text;
  };
}

/** Seconds as minutes and two-digit seconds, never negative. */
export function clockText(seconds: number): string {
  const s = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
