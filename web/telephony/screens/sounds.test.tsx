// The dialpad's key tones and the in-call answer and hang-up sounds set the playback audio mode.
import { act, renderHook } from '@testing-library/react-native';

import { setPlaybackAudioMode } from '../callAudio';
import { CALL_CONTROL_AUDIO_MODE, useCallControlFeedback } from './useCallControlFeedback';
import { KEY_TONE_AUDIO_MODE, useDtmfTone } from './useDtmfTone';

const mockSteps: string[] = [];
jest.mock('../callAudio', () => ({
  setPlaybackAudioMode: jest.fn(async (mode: { playsInSilentModeIOS: boolean }) => {
    mockSteps.push(`mode silent=${mode.playsInSilentModeIOS}`);
  }),
}));
jest.mock('./soundClips', () => ({
  dtmfClipName: (k: string) => `dtmf-${k}`,
  loadClips: async (names: string[]) =>
    new Map(names.map((n) => [n, { replay: async () => void mockSteps.push(`play ${n}`), release: () => undefined }])),
}));
jest.mock('../../src/preferences', () => ({ usePreferences: () => ({ preferences: { toneDialpad: true, toneCallControl: true } }) }));

beforeEach(() => {
  mockSteps.length = 0;
});

it('the key tones set the playback mode once they mount', () => {
  renderHook(() => useDtmfTone());
  expect(setPlaybackAudioMode).toHaveBeenLastCalledWith(KEY_TONE_AUDIO_MODE);
});

it('a call-control sound sets the mode, plays, and sets the mode again', async () => {
  const { result } = renderHook(() => useCallControlFeedback());
  await act(async () => undefined);
  await act(async () => {
    result.current.playHangup();
  });
  expect(mockSteps).toEqual(['mode silent=false', 'play hangup', 'mode silent=false']);
  expect(setPlaybackAudioMode).toHaveBeenLastCalledWith(CALL_CONTROL_AUDIO_MODE);
});
