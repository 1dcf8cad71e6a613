// Test support: what every call-operation test file sets up around real SIP.js sessions — silent media
// players, fake timers that leave microtasks alone, and no call sounds left playing between tests.
import { __setPlayerFactory, stopAudio } from '../callAudio';

export function setUpCallTests(): void {
  __setPlayerFactory(() => ({ loop: false, volume: 1, currentTime: 0, play: () => Promise.resolve(), pause: () => undefined }));
  // jsdom has no media playback.
  HTMLMediaElement.prototype.pause = () => undefined;
  HTMLMediaElement.prototype.play = () => Promise.resolve();
  beforeEach(() => {
    jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] });
    stopAudio();
  });
  afterEach(() => jest.useRealTimers());
}

/** The first media direction attribute of an SDP text. */
export const sdpDirection = (sdp: string) => /a=(sendrecv|sendonly|recvonly|inactive)/.exec(sdp)?.[1];
