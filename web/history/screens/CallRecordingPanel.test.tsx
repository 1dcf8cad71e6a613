import React, { act } from 'react';

import { useCallInsights } from '../queries/insights';
import { answerRequests, apiError, stand } from '../testing/servicesStandIn';
import { cleanup, renderWithClient, settle } from '../testing/render';
import type { CallInsights } from '../types';
import { CallRecordingPanel, type CallRecordingPanelProps } from './CallRecordingPanel';

jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../services', () => require('../testing/servicesStandIn').services);

type Status = (s: Record<string, unknown>) => void;
const mockSounds: {
  uri: string;
  status: Status;
  unloadAsync: jest.Mock;
  pauseAsync: jest.Mock;
  playAsync: jest.Mock;
  setPositionAsync: jest.Mock;
}[] = [];
let mockCreateGate: Promise<void> = Promise.resolve();
jest.mock('expo-av', () => ({
  Audio: {
    Sound: {
      createAsync: jest.fn(async (source: { uri: string }, _o: unknown, status: Status) => {
        await mockCreateGate;
        const sound = {
          uri: source.uri,
          status,
          unloadAsync: jest.fn(async () => undefined),
          pauseAsync: jest.fn(async () => undefined),
          playAsync: jest.fn(async () => undefined),
          setPositionAsync: jest.fn(async () => undefined),
        };
        mockSounds.push(sound);
        return { sound };
      }),
    },
  },
}));

const revoked: string[] = [];
let made = 0;
beforeAll(() => {
  Object.assign(URL, { createObjectURL: () => `blob:test/${++made}`, revokeObjectURL: (u: string) => revoked.push(u) });
});
afterEach(cleanup);
beforeEach(() => {
  jest.clearAllMocks();
  mockSounds.length = 0;
  revoked.length = 0;
  mockCreateGate = Promise.resolve();
  global.fetch = jest.fn(async () => ({
    ok: true,
    status: 200,
    headers: { get: () => 'audio/wav' },
    arrayBuffer: async () => new ArrayBuffer(8),
  })) as never;
  answerRequests([[/recording\/audio$/, { data: { url: 'https://recordings.storage.localhost/r.wav?sig', scope: 'master' } }]]);
});

const props = (over: Partial<CallRecordingPanelProps> = {}): CallRecordingPanelProps => ({
  uniqueid: 'cdr_1',
  insights: undefined,
  userIsCaller: false,
  remotePartyLabel: 'Maria Lopez',
  callActive: false,
  accessDenied: false,
  ...over,
});

const COMPLETED: CallInsights = {
  status: 'completed',
  scope: 'segments',
  coversWholeCall: false,
  durationSeconds: 185,
  summary: '  Maria moved her cleaning.  ',
  transcript: {
    text: 'whole',
    segments: [
      { speaker: 'caller', start: 0.4, text: 'Hello.' },
      { speaker: 'caller', start: 2, text: 'Anyone there?' },
      { speaker: 'callee', start: 65.2, text: 'Yes, Acme Dental.' },
      { speaker: 'callee', start: 70, text: '   ' },
    ],
  },
};

describe('recording player', () => {
  it('creates one sound for two quick presses, follows its status and frees it when the call changes', async () => {
    let open: () => void = () => undefined;
    mockCreateGate = new Promise((r) => (open = r));
    const r = await renderWithClient(<CallRecordingPanel {...props()} />);
    await r.click(r.byLabel('Play recording'));
    expect(r.byLabel('Loading recording')?.getAttribute('aria-disabled')).toBe('true');
    await r.click(r.byLabel('Loading recording'));
    open();
    await settle();
    expect(mockSounds).toHaveLength(1);
    expect(mockSounds[0].uri).toBe('blob:test/1');
    await act(async () => mockSounds[0].status({ isLoaded: true, isPlaying: true, positionMillis: 65_000, durationMillis: 130_000 }));
    expect(r.byTestId('recording-position')?.textContent).toBe('1:05');
    expect(r.byTestId('recording-duration')?.textContent).toBe('2:10');
    await r.click(r.byLabel('Pause recording'));
    expect(mockSounds[0].pauseAsync).toHaveBeenCalled();
    await r.rerender(<CallRecordingPanel {...props({ uniqueid: 'cdr_2' })} />);
    await settle();
    expect(mockSounds[0].unloadAsync).toHaveBeenCalled();
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('leaves no sound and no local copy behind when the screen goes away during a load', async () => {
    let open: () => void = () => undefined;
    mockCreateGate = new Promise((r) => (open = r));
    const r = await renderWithClient(<CallRecordingPanel {...props()} />);
    await r.click(r.byLabel('Play recording'));
    cleanup();
    open();
    await settle();
    expect(mockSounds).toHaveLength(1);
    expect(mockSounds[0].unloadAsync).toHaveBeenCalled();
    expect(revoked).toEqual([`blob:test/${made}`]);
    void r;
  });

  it.each([
    ['the address is gone', () => Promise.reject(apiError(404, 'RECORDING_NOT_FOUND')), 'This recording is no longer available.'],
    ['the address is refused', () => Promise.reject(apiError(403, 'CDR_ACCESS_DENIED')), "You don't have access to this recording."],
    ['the address is no web address', { data: { url: 'javascript:alert(1)', scope: 'master' } }, 'Could not load the recording.'],
  ])('says so when %s', async (_n, answer, text) => {
    answerRequests([[/recording\/audio$/, answer]]);
    const r = await renderWithClient(<CallRecordingPanel {...props()} />);
    await r.click(r.byLabel('Play recording'));
    await settle();
    expect(r.text()).toContain(text);
    expect(mockSounds).toHaveLength(0);
  });

  it('says when the download itself is refused', async () => {
    global.fetch = jest.fn(async () => ({
      ok: false,
      status: 404,
      headers: { get: () => null },
      arrayBuffer: async () => new ArrayBuffer(0),
    })) as never;
    const r = await renderWithClient(<CallRecordingPanel {...props()} />);
    await r.click(r.byLabel('Play recording'));
    await settle();
    expect(r.text()).toContain('Could not load the recording.');
  });

  it('pauses when a call starts and stays unavailable during it', async () => {
    const r = await renderWithClient(<CallRecordingPanel {...props()} />);
    await r.click(r.byLabel('Play recording'));
    await settle();
    await act(async () => mockSounds[0].status({ isLoaded: true, isPlaying: true, positionMillis: 1000, durationMillis: 5000 }));
    await r.rerender(<CallRecordingPanel {...props({ callActive: true })} />);
    await settle();
    expect(mockSounds[0].pauseAsync).toHaveBeenCalled();
    expect(r.text()).toContain('Playback is unavailable during a call.');
    expect(r.byLabel('Play recording')?.getAttribute('aria-disabled')).toBe('true');
  });
});

describe('summary and transcript', () => {
  it('labels the speakers and notes a partial transcript; the duration comes from master insights only', async () => {
    const r = await renderWithClient(<CallRecordingPanel {...props({ insights: COMPLETED })} />);
    const t = r.text();
    expect(t).toContain('Maria moved her cleaning.');
    expect(t).toContain('Showing only the parts of this call you were on.');
    expect([...r.container.querySelectorAll('[data-testid="transcript-segment"]')].map((s) => s.textContent)).toEqual([
      'Maria Lopez0:00Hello.',
      '0:02Anyone there?',
      'You1:05Yes, Acme Dental.',
    ]);
    expect(r.byTestId('recording-duration')?.textContent).toBe('--:--');
    await r.rerender(<CallRecordingPanel {...props({ insights: { ...COMPLETED, scope: 'master' } })} />);
    expect(r.byTestId('recording-duration')?.textContent).toBe('3:05');
  });

  it.each<[string, CallInsights, string | null]>([
    ['processing', { status: 'processing', transcript: {} }, 'Transcribing…'],
    ['failed', { status: 'failed', transcript: {} }, 'Transcript unavailable'],
    ['completed without segments', { status: 'completed', transcript: { text: ' The whole call. ', segments: [] } }, 'The whole call.'],
    ['completed with nothing', { status: 'completed', transcript: { text: ' ', segments: [] } }, null],
  ])('%s', async (_n, insights, text) => {
    const r = await renderWithClient(<CallRecordingPanel {...props({ insights })} />);
    if (text) expect(r.text()).toContain(text);
    else expect(r.text()).not.toContain('Transcript');
  });
});

describe('insights polling', () => {
  function Probe() {
    const q = useCallInsights('cdr_7', true);
    return <CallRecordingPanel {...props({ uniqueid: 'cdr_7', insights: q.data, userIsCaller: true })} />;
  }

  it('re-reads processing insights every 15 s until they complete, then stops', async () => {
    jest.useFakeTimers();
    try {
      const answers: CallInsights[] = [
        { status: 'processing', transcript: {} },
        { status: 'processing', transcript: {} },
        { status: 'completed', transcript: { segments: [{ speaker: 'caller', start: 1, text: 'Hi, it is me.' }] } },
      ];
      answerRequests([[/insights$/, () => ({ data: answers.shift() ?? { status: 'completed', transcript: { segments: [] } } })]]);
      await renderWithClient(<Probe />);
      expect(document.body.textContent).toContain('Transcribing…');
      const reads = () => stand.request.mock.calls.filter((c) => /insights$/.test(c[0])).length;
      expect(reads()).toBe(1);
      for (const want of [2, 3]) {
        await act(async () => {
          jest.advanceTimersByTime(15_000);
        });
        await settle();
        expect(reads()).toBe(want);
      }
      expect(document.body.textContent).toContain('Hi, it is me.');
      expect(document.body.textContent).toContain('You');
      await act(async () => {
        jest.advanceTimersByTime(60_000);
      });
      await settle();
      expect(reads()).toBe(3);
    } finally {
      jest.useRealTimers();
    }
  });
});
