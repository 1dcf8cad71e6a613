import { OrvikApiError } from '../../session/request';
import { isWebAddress, preparePlayableRecording, recordingErrorMessage, RecordingDownloadError } from './playable';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

const made: Blob[] = [];
const revoked: string[] = [];
beforeAll(() => {
  Object.assign(URL, {
    createObjectURL: (b: Blob) => {
      made.push(b);
      return `blob:test/${made.length}`;
    },
    revokeObjectURL: (u: string) => revoked.push(u),
  });
});
beforeEach(() => {
  made.length = 0;
  revoked.length = 0;
});

function stereoWav(): Uint8Array {
  const b = new DataView(new ArrayBuffer(48));
  [...'RIFF'].forEach((c, i) => b.setUint8(i, c.charCodeAt(0)));
  b.setUint32(4, 40, true);
  [...'WAVEfmt '].forEach((c, i) => b.setUint8(8 + i, c.charCodeAt(0)));
  b.setUint32(16, 16, true);
  b.setUint16(20, 1, true);
  b.setUint16(22, 2, true);
  b.setUint32(24, 8000, true);
  b.setUint32(28, 32000, true);
  b.setUint16(32, 4, true);
  b.setUint16(34, 16, true);
  [...'data'].forEach((c, i) => b.setUint8(36 + i, c.charCodeAt(0)));
  b.setUint32(40, 4, true);
  b.setInt16(44, 100, true);
  b.setInt16(46, 300, true);
  return new Uint8Array(b.buffer);
}

function answer(status: number, body: Uint8Array, type: string) {
  return { ok: status >= 200 && status < 300, status, headers: { get: () => type }, arrayBuffer: async () => body.buffer };
}

describe('preparePlayableRecording', () => {
  it('mixes a stereo WAV down and releases its local copy once', async () => {
    global.fetch = jest.fn(async () => answer(200, stereoWav(), 'audio/wav')) as never;
    const p = await preparePlayableRecording('https://recordings.storage.localhost/a.wav?sig=1', 'cdr_1');
    expect(p).toMatchObject({ uri: 'blob:test/1', downmixed: true });
    expect(made[0].type).toBe('audio/wav');
    expect(made[0].size).toBe(46);
    expect((global.fetch as jest.Mock).mock.calls[0][1]).not.toHaveProperty('headers');
    p.release();
    p.release();
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('keeps the media type of a recording that is not a WAV', async () => {
    const mp3 = Uint8Array.of(0x49, 0x44, 0x33, 3, 0, 0, 0, 0, 0, 0);
    global.fetch = jest.fn(async () => answer(200, mp3, 'audio/mpeg')) as never;
    const p = await preparePlayableRecording('https://x.test/a.mp3', 'cdr_1');
    expect(p.downmixed).toBe(false);
    expect(made[0].type).toBe('audio/mpeg');
  });

  it('fails a refused download with its status', async () => {
    global.fetch = jest.fn(async () => answer(404, new Uint8Array(0), 'text/plain')) as never;
    const failure = await preparePlayableRecording('https://x.test/a.wav', 'cdr_1').catch((e) => e);
    expect(failure).toBeInstanceOf(RecordingDownloadError);
    expect(failure).toMatchObject({ name: 'RecordingDownloadError', statusCode: 404, message: 'Recording download failed: HTTP 404' });
    expect(recordingErrorMessage(failure)).toBe('Could not load the recording.');
  });

  it('plays the remote address when the download cannot complete (network, time limit)', async () => {
    jest.useFakeTimers();
    try {
      global.fetch = jest.fn(
        (_url: string, init: { signal: AbortSignal }) =>
          new Promise((_res, rej) => init.signal.addEventListener('abort', () => rej(new Error('aborted')))),
      ) as never;
      const pending = preparePlayableRecording('https://x.test/slow.wav', 'cdr_1');
      jest.advanceTimersByTime(89_999);
      await Promise.resolve();
      jest.advanceTimersByTime(1);
      const p = await pending;
      expect(p).toMatchObject({ uri: 'https://x.test/slow.wav', downmixed: false });
      expect(jest.getTimerCount()).toBe(0);
    } finally {
      jest.useRealTimers();
    }
  });
});

describe('recording texts and addresses', () => {
  it.each([
    [new OrvikApiError('x', 403, 'CDR_ACCESS_DENIED'), "You don't have access to this recording."],
    [new OrvikApiError('x', 404, 'RECORDING_NOT_FOUND'), 'This recording is no longer available.'],
    [new OrvikApiError('x', 500, 'api_error'), 'Could not load the recording.'],
    [new Error('offline'), 'Could not load the recording.'],
  ])('%#', (e, text) => expect(recordingErrorMessage(e)).toBe(text));

  it.each([
    ['https://r.storage.localhost/a.wav', true],
    ['http://127.0.0.1/a.wav', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['data:audio/wav;base64,AAAA', false],
    ['not a url', false],
    [42, false],
  ])('%p is a web address: %p', (url, ok) => expect(isWebAddress(url)).toBe(ok));
});
