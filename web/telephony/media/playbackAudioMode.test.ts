// The playback audio mode and the iOS call rule, against the audio library's mode setter.
const mockSetAudioMode = jest.fn(async (_mode: object) => undefined);
jest.mock('expo-av', () => ({ Audio: { setAudioModeAsync: (mode: object) => mockSetAudioMode(mode) } }));

type Mode = typeof import('./playbackAudioMode');
const KEY_TONES = { playsInSilentModeIOS: true, shouldDuckAndroid: true };
const VOICEMAIL = { playsInSilentModeIOS: false };
const CALL = {
  allowsRecordingIOS: true,
  playsInSilentModeIOS: true,
  interruptionModeIOS: 0,
  staysActiveInBackground: true,
  shouldDuckAndroid: false,
  playThroughEarpieceAndroid: false,
};
const AFTER_CALL = { playsInSilentModeIOS: true, staysActiveInBackground: false, shouldDuckAndroid: true };

// Each step: what the program does, then the modes the library was given and whether the call holds the session.
type Step = [string, (m: Mode) => Promise<void>, object[], boolean];
const enter =
  (platform: string): Step[1] =>
  (m) =>
    m.enterIOSCallAudioMode(platform);
const exit: Step[1] = (m) => m.exitIOSCallAudioMode();
const play =
  (mode: Record<string, unknown>, platform: string): Step[1] =>
  (m) =>
    m.setPlaybackAudioMode(mode, platform);

beforeEach(() => {
  jest.resetModules();
  mockSetAudioMode.mockReset();
  mockSetAudioMode.mockImplementation(async () => undefined);
});

it.each<[string, Step[]]>([
  [
    'the desktop: a call changes nothing, every player sets its mode',
    [
      ['call starts', enter('web'), [], false],
      ['key tones', play(KEY_TONES, 'web'), [KEY_TONES], false],
      ['call ends', exit, [], false],
    ],
  ],
  ['android: no player sets a mode', [['key tones', play(KEY_TONES, 'android'), [], false]]],
  [
    'iOS: a player during the call is remembered and set once the call lets go',
    [
      ['call starts', enter('ios'), [CALL], true],
      ['key tones', play(KEY_TONES, 'ios'), [], true],
      ['voicemail', play(VOICEMAIL, 'ios'), [], true],
      ['call ends', exit, [VOICEMAIL], false],
      ['key tones after', play(KEY_TONES, 'ios'), [KEY_TONES], false],
      ['a second end', exit, [], false],
    ],
  ],
  [
    'iOS: a call no player asked of ends in the default mode, and the next call starts afresh',
    [
      ['call starts', enter('ios'), [CALL], true],
      ['call ends', exit, [AFTER_CALL], false],
      ['next call', enter('ios'), [CALL], true],
      ['its end', exit, [AFTER_CALL], false],
    ],
  ],
])('%s', async (_what, steps) => {
  const m: Mode = require('./playbackAudioMode');
  for (const [step, run, modes, held] of steps) {
    mockSetAudioMode.mockClear();
    await run(m);
    expect([step, mockSetAudioMode.mock.calls.map(([mode]) => mode)]).toEqual([step, modes]);
    expect([step, m.isIOSCallAudioHeld()]).toEqual([step, held]);
  }
});

it('a refusal of the audio library is ignored: the call still holds the session and lets go of it', async () => {
  const m: Mode = require('./playbackAudioMode');
  mockSetAudioMode.mockRejectedValue(new Error('audio session busy'));
  await expect(m.enterIOSCallAudioMode('ios')).resolves.toBeUndefined();
  expect(m.isIOSCallAudioHeld()).toBe(true);
  await expect(m.exitIOSCallAudioMode()).resolves.toBeUndefined();
  expect(m.isIOSCallAudioHeld()).toBe(false);
  await expect(m.setPlaybackAudioMode(KEY_TONES, 'web')).resolves.toBeUndefined();
});
