// The answer, hang-up and key clips are the page's own audio elements: each must let its media go once
// released, and a sound asked for just before the release (the hang-up sound of the screen the call's
// end takes away) is heard to its end first. An element left waiting for a source it lost stays "playing"
// and is kept by the engine for good.
import { loadClip } from './soundClips';

// The bundler's asset ids become the addresses the page serves them under.
jest.mock('expo-asset', () => ({ Asset: { fromModule: (id: unknown) => ({ uri: `/assets/sounds/${String(id)}.mp3` }) } }));

let played: HTMLMediaElement[];
beforeEach(() => {
  played = [];
  jest.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
    played.push(this);
    return Promise.resolve();
  });
  jest.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
  jest.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => undefined);
});
afterEach(() => jest.restoreAllMocks());

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('a released clip', () => {
  it('that was asked to sound plays it, and lets its media go when the sound ends', async () => {
    const clip = (await loadClip('hangup'))!;
    let modeSet = () => undefined as void;
    const playing = clip.replay(() => new Promise<void>((r) => (modeSet = r)));
    clip.release();
    modeSet();
    await playing;
    expect(played).toHaveLength(1);
    const el = played[0];
    expect(el.hasAttribute('src')).toBe(true);
    el.dispatchEvent(new Event('ended'));
    expect(el.hasAttribute('src')).toBe(false);
  });

  it('with nothing to sound lets go at once, and plays nothing afterwards', async () => {
    const clip = (await loadClip('answer'))!;
    await clip.replay();
    played[0].dispatchEvent(new Event('ended'));
    clip.release();
    expect(played[0].hasAttribute('src')).toBe(false);
    await clip.replay();
    await settle();
    expect(played).toHaveLength(1);
  });

  it('whose sound cannot play lets go at once', async () => {
    jest.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
      played.push(this);
      return Promise.reject(Object.assign(new Error('no'), { name: 'NotAllowedError' }));
    });
    const clip = (await loadClip('dtmf-1'))!;
    const playing = clip.replay();
    clip.release();
    await playing;
    expect(played[0].hasAttribute('src')).toBe(false);
  });
});
