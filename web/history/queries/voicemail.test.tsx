// A re-read of the box keeps what did not change, so a list of thousands re-renders no row when the
// answer is the same; the player's controls stay one object while its state does not move.
import { renderHook } from '@testing-library/react-native';
import React, { act } from 'react';

import { useVoicemailAudio } from '../voicemail/useVoicemailAudio';
import type { VoicemailList } from '../voicemail/rules';
import { cleanup, renderWithClient, settle } from '../testing/render';
import { useVoicemailList, VOICEMAIL_KEY } from './voicemail';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
const mockRequest = jest.fn();
jest.mock('../../session/request', () => ({
  ...jest.requireActual('../../session/request'),
  request: (...a: unknown[]) => mockRequest(...a),
}));
const mockSteps: unknown[][] = [];
jest.mock('../../telephony/media/callAudio', () => ({
  ...jest.requireActual('../../telephony/media/callAudio'),
  setPlaybackAudioMode: async (mode: unknown) => void mockSteps.push(['audio mode', mode]),
}));

const raw = (id: string, isRead: boolean) => ({
  id,
  isRead,
  callerNumber: '+15125550123',
  durationSeconds: 9,
  recordedAt: '2026-12-01T10:00:00Z',
});
let answer: unknown;
beforeEach(() => {
  answer = { data: [raw('a', false), raw('b', true)], meta: { unreadCount: 1 } };
  mockRequest.mockReset();
  mockRequest.mockImplementation(async () => answer);
});
afterEach(cleanup);

function List() {
  useVoicemailList();
  return null;
}

describe('reading the box again', () => {
  it('keeps the cached list when the answer is the same, and each unchanged message when one changes', async () => {
    const { client } = await renderWithClient(<List />);
    const first = client.getQueryData<VoicemailList>(VOICEMAIL_KEY)!;
    expect(first.messages.map((m) => m.id)).toEqual(['a', 'b']);

    await act(() => client.refetchQueries({ queryKey: VOICEMAIL_KEY }));
    await settle();
    expect(client.getQueryData(VOICEMAIL_KEY)).toBe(first);

    answer = { data: [raw('a', true), raw('b', true)], meta: { unreadCount: 0 } };
    await act(() => client.refetchQueries({ queryKey: VOICEMAIL_KEY }));
    await settle();
    const second = client.getQueryData<VoicemailList>(VOICEMAIL_KEY)!;
    expect(second).toEqual({ messages: [expect.objectContaining({ id: 'a', isRead: true }), first.messages[1]], unreadCount: 0 });
    expect(second.messages[1]).toBe(first.messages[1]);
  });
});

describe('the player controls', () => {
  it('set the playback audio mode, heard in silent mode and not recording, before the audio is asked for', async () => {
    mockSteps.length = 0;
    mockRequest.mockImplementation(async (path: string) => {
      mockSteps.push(['request', path]);
      return { data: { url: 'https://storage.test/vm/a.wav' } };
    });
    const play = jest.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(async () => undefined);
    const hook = renderHook(() => useVoicemailAudio('a'));
    await act(() => hook.result.current.play());
    expect(mockSteps).toEqual([
      ['audio mode', { playsInSilentModeIOS: true, allowsRecordingIOS: false }],
      ['request', '/v2/portal/vorn/voicemail/messages/a/audio'],
    ]);
    expect(play).toHaveBeenCalled();
    hook.unmount();
    play.mockRestore();
  });

  it('stay one object across renders until the expanded message changes', () => {
    const hook = renderHook(({ id }: { id: string | null }) => useVoicemailAudio(id), { initialProps: { id: 'a' as string | null } });
    const before = hook.result.current;
    hook.rerender({ id: 'a' });
    expect(hook.result.current).toBe(before);
    hook.rerender({ id: 'b' });
    expect(hook.result.current).not.toBe(before);
    expect(hook.result.current).toMatchObject({ isPlaying: false, positionMs: 0, error: null });
    hook.unmount();
  });
});
