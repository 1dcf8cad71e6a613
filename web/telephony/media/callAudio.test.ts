import {
  __setPlayerFactory,
  isInboundRingBlocked,
  micBlockedMessage,
  startInboundRing,
  startRingback,
  stopInboundRing,
  stopRingback,
  switchInputDevice,
  type Player,
} from './callAudio';

jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

const autoplayRefusal = () => Object.assign(new Error('play() failed'), { name: 'NotAllowedError' });
const players: Array<Player & { plays: number; paused: boolean }> = [];
function usePlayers(playResults: Array<() => Promise<void>>) {
  __setPlayerFactory(() => {
    const p = {
      loop: false,
      volume: 1,
      currentTime: 0,
      plays: 0,
      paused: false,
      play: () => {
        p.plays++;
        return (playResults.shift() ?? (() => Promise.resolve()))();
      },
      pause: () => {
        p.paused = true;
      },
    };
    players.push(p);
    return p;
  });
}
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  players.length = 0;
  stopInboundRing();
});

describe('ringtone refused by autoplay', () => {
  it('raises the blocked flag, retries on the next key press and lowers it', async () => {
    usePlayers([() => Promise.reject(autoplayRefusal()), () => Promise.resolve()]);
    startInboundRing();
    await flush();
    expect(isInboundRingBlocked()).toBe(true);
    document.dispatchEvent(new Event('keydown'));
    await flush();
    await flush();
    expect(players[0].plays).toBe(2);
    expect(isInboundRingBlocked()).toBe(false);
  });

  it('hanging up before any gesture lowers the flag and drops the listener', async () => {
    usePlayers([() => Promise.reject(autoplayRefusal())]);
    startInboundRing();
    await flush();
    stopInboundRing();
    expect(isInboundRingBlocked()).toBe(false);
    document.dispatchEvent(new Event('pointerup'));
    await flush();
    expect(players[0].plays).toBe(1);
  });

  it('another failure (a missing file) does not raise the flag', async () => {
    usePlayers([() => Promise.reject(Object.assign(new Error('404'), { name: 'NotSupportedError' }))]);
    startInboundRing();
    await flush();
    expect(isInboundRingBlocked()).toBe(false);
  });

  it('starting the ringback twice leaves one looping player', () => {
    usePlayers([]);
    startRingback();
    startRingback();
    expect(players).toHaveLength(2);
    expect(players[0].paused).toBe(true);
    expect(players[1]).toMatchObject({ loop: true, volume: 0.7, paused: false });
  });
});

describe('ringback and ringtone players once done with', () => {
  // The page's own audio elements: each call makes a player, and one let go must drop its source, or
  // the engine keeps its media player until a collection.
  const made: HTMLAudioElement[] = [];
  beforeEach(() => {
    made.length = 0;
    jest.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(() => Promise.resolve());
    jest.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
    jest.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => undefined);
    __setPlayerFactory((path) => {
      const el = new Audio(path || '/assets/sounds/tone.mp3');
      made.push(el);
      return el;
    });
  });
  afterEach(() => jest.restoreAllMocks());

  it.each([
    ['a stopped ringback', () => (startRingback(), stopRingback())],
    ['a ringback started again', () => (startRingback(), startRingback())],
    ['a stopped ringtone', () => (startInboundRing(), stopInboundRing())],
    ['a ringtone started again', () => (startInboundRing(), startInboundRing())],
  ])('%s drops its source and is paused; the one playing keeps its own', (_what, run) => {
    run();
    const [first, second] = made;
    expect(first.hasAttribute('src')).toBe(false);
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled();
    expect(HTMLMediaElement.prototype.load).toHaveBeenCalled();
    if (second) expect(second.hasAttribute('src')).toBe(true);
    stopRingback();
    stopInboundRing();
  });
});

describe('microphone', () => {
  it('replaces only the audio track and keeps the old one when the device cannot be opened', async () => {
    const oldTrack = { kind: 'audio', stop: jest.fn() };
    const newTrack = { kind: 'audio', stop: jest.fn() };
    const sender = { track: oldTrack, replaceTrack: jest.fn(async () => undefined) };
    const pc = { getSenders: () => [sender, { track: { kind: 'video' }, replaceTrack: jest.fn() }] } as unknown as RTCPeerConnection;
    const getUserMedia = jest.fn(async () => ({ getAudioTracks: () => [newTrack], getTracks: () => [newTrack] }));
    Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
    await switchInputDevice(pc, 'usb-headset');
    expect(getUserMedia).toHaveBeenCalledWith({ audio: { deviceId: { exact: 'usb-headset' } }, video: false });
    expect(sender.replaceTrack).toHaveBeenCalledWith(newTrack);
    expect(oldTrack.stop).toHaveBeenCalled();
    getUserMedia.mockRejectedValueOnce(Object.assign(new Error('x'), { name: 'NotReadableError' }));
    await expect(switchInputDevice(pc, 'broken')).rejects.toMatchObject({ name: 'NotReadableError' });
    expect(sender.replaceTrack).toHaveBeenCalledTimes(1);
  });

  it('names the system privacy settings on the desktop and the address bar in a browser', () => {
    expect(micBlockedMessage('answer', 'desktop')).toMatch(/system privacy settings so your next call connects\.$/);
    expect(micBlockedMessage('make', 'browser')).toMatch(/address bar, set Microphone to Allow, then try again\.$/);
  });
});
