// Test support: what every call-operation test file sets up around real SIP.js sessions — silent media
// players, fake timers that leave microtasks alone, and no call sounds left playing between tests.
import { __setPlayerFactory, getRemoteAudioElement, stopAudio } from '../callAudio';

/** jsdom has no MediaStream: a holder of tracks is all the call audio needs. */
class TrackHolder {
  private tracks: Array<{ kind: string; id?: string }> = [];
  addTrack(t: { kind: string; id?: string }): void {
    if (!this.tracks.includes(t)) this.tracks.push(t);
  }
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
}

export function setUpCallTests(): void {
  __setPlayerFactory(() => ({ loop: false, volume: 1, currentTime: 0, play: () => Promise.resolve(), pause: () => undefined }));
  // jsdom has no media playback.
  HTMLMediaElement.prototype.pause = () => undefined;
  HTMLMediaElement.prototype.play = () => Promise.resolve();
  const g = globalThis as { MediaStream?: unknown };
  if (!g.MediaStream) g.MediaStream = TrackHolder;
  beforeEach(() => {
    jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] });
    stopAudio();
  });
  afterEach(() => jest.useRealTimers());
}

/** The first media direction attribute of an SDP text. */
export const sdpDirection = (sdp: string) => /a=(sendrecv|sendonly|recvonly|inactive)/.exec(sdp)?.[1];

/** The ids of the far-end tracks the page's audio element plays (the fake legs name them far-<leg>). */
export function heardTracks(): string[] {
  const stream = getRemoteAudioElement().srcObject as unknown as TrackHolder | null;
  return stream ? stream.getTracks().map((t) => t.id ?? '?') : [];
}
