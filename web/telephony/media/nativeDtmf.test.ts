import { installDtmfSender, installNativeDtmfSender, NativeRTCDTMFSender, type NativeDtmfModule } from './nativeDtmf';

function native(answers: boolean[] = []) {
  const sent: Array<[string, number, number]> = [];
  const m: NativeDtmfModule & { sent: typeof sent; canInsert: boolean } = {
    sent,
    canInsert: true,
    canInsertDTMF: () => m.canInsert,
    insertDTMF: (_pc, _s, tones, duration, gap) => {
      sent.push([tones, duration, gap]);
      return answers.length ? answers.shift()! : true;
    },
  };
  return m;
}

beforeEach(() => {
  jest.useFakeTimers({ now: 0 });
  jest.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  jest.useRealTimers();
  jest.restoreAllMocks();
});

it('the web view has no native WebRTC module: the adapter is unavailable, and stays so', () => {
  expect([installNativeDtmfSender(), installNativeDtmfSender()]).toEqual(['unavailable', 'unavailable']);
});

it("installs a dtmf on a module's senders: one adapter per audio sender with its ids", () => {
  class Sender {
    constructor(
      public track: { kind: string } | null,
      public _peerConnectionId?: string,
      public _id?: string,
    ) {}
  }
  expect(installDtmfSender(null)).toBe('unavailable');
  expect(installDtmfSender({ RTCRtpSender: { prototype: { dtmf: null } }, native: native() })).toBe('already-present');
  expect(installDtmfSender({ RTCRtpSender: Sender, native: {} })).toBe('no-native-method');
  expect(installDtmfSender({ RTCRtpSender: Sender, native: native() })).toBe('installed');
  const audio = new Sender({ kind: 'audio' }, 'pc1', 's1') as Sender & { dtmf: unknown };
  expect(audio.dtmf).toBeInstanceOf(NativeRTCDTMFSender);
  expect(audio.dtmf).toBe(audio.dtmf);
  expect((new Sender({ kind: 'video' }, 'pc1', 's2') as Sender & { dtmf: unknown }).dtmf).toBeNull();
  expect((new Sender({ kind: 'audio' }) as Sender & { dtmf: unknown }).dtmf).toBeNull();
});

describe('the adapter', () => {
  it.each([
    ['1x', 'InvalidCharacterError: invalid DTMF tones "1x"'],
    ['12#*,Ab', null],
  ])('tones %p', (tones, error) => {
    const s = new NativeRTCDTMFSender(native(), 'pc', 's');
    if (error) expect(() => s.insertDTMF(tones)).toThrow(error);
    else expect(() => s.insertDTMF(tones)).not.toThrow();
  });

  it('holds duration and gap to their limits, refuses without a sender and when the native side refuses', () => {
    const n = native([false]);
    const s = new NativeRTCDTMFSender(n, 'pc', 's');
    expect(() => s.insertDTMF('1', 10, 10)).toThrow('InvalidStateError: native DTMF sender refused insertDTMF');
    jest.advanceTimersByTime(10_000);
    s.insertDTMF('2', 9999, 9999);
    s.insertDTMF('3');
    expect(n.sent).toEqual([
      ['1', 40, 30],
      ['2', 6000, 6000],
    ]);
    expect(s.toneBuffer).toBe('');
    n.canInsert = false;
    expect(() => s.insertDTMF('4')).toThrow('InvalidStateError: native DTMF sender cannot insert DTMF');
  });

  it('appends tones pressed while busy and sends them when the earlier ones have played', () => {
    const n = native();
    const s = new NativeRTCDTMFSender(n, 'pc', 's');
    s.insertDTMF('1,2', 100, 70); // busy 150 + (100 + 70) + 2000
    s.insertDTMF('3', 100, 70);
    s.insertDTMF('4', 100, 70);
    jest.advanceTimersByTime(2319);
    expect(n.sent.map(([t]) => t)).toEqual(['1,2']);
    jest.advanceTimersByTime(1);
    expect(n.sent.map(([t]) => t)).toEqual(['1,2', '34']);
  });

  it.each([
    [
      'with the fallback hook',
      true,
      '[dtmf] deferred RFC 4733 insert refused twice, 2 tone(s) sent via fallback: native insertDTMF refused',
    ],
    ['without it', false, '[dtmf] deferred RFC 4733 insert refused, 2 tone(s) not delivered: native insertDTMF refused'],
  ])('a queued send refused twice, %s', (_what, withHook, warning) => {
    const n = native([true, false, false]);
    const s = new NativeRTCDTMFSender(n, 'pc', 's');
    const fallback = jest.fn();
    if (withHook) s.onDeferredRefusal = fallback;
    s.insertDTMF('1');
    s.insertDTMF('23');
    jest.advanceTimersByTime(150);
    expect(n.sent.map(([t]) => t)).toEqual(['1', '23']);
    jest.advanceTimersByTime(250);
    expect(n.sent.map(([t]) => t)).toEqual(['1', '23', '23']);
    expect(console.warn).toHaveBeenCalledWith(warning);
    expect(fallback.mock.calls).toEqual(withHook ? [['23']] : []);
  });
});
