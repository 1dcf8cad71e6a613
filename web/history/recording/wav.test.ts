import { downmixStereoWavToMono, parseWav, prepareWavForPlayback } from './wav';

type Chunk = [id: string, body: Uint8Array, declaredSize?: number];

/** Builds a RIFF/WAVE file from chunks; a declared size may lie about its body. */
function riff(chunks: Chunk[]): Uint8Array {
  const parts: number[] = [...'RIFF']
    .map((c) => c.charCodeAt(0))
    .concat(
      [0, 0, 0, 0],
      [...'WAVE'].map((c) => c.charCodeAt(0)),
    );
  for (const [id, body, declared] of chunks) {
    const size = declared ?? body.length;
    parts.push(...[...id].map((c) => c.charCodeAt(0)), size & 255, (size >>> 8) & 255, (size >>> 16) & 255, (size >>> 24) & 255);
    parts.push(...body);
    if (declared === undefined && body.length % 2) parts.push(0);
  }
  return Uint8Array.from(parts);
}

function fmt(
  o: { format?: number; channels?: number; rate?: number; block?: number; bits?: number; extensibleSub?: number } = {},
): Uint8Array {
  const ext = o.extensibleSub !== undefined;
  const b = new DataView(new ArrayBuffer(ext ? 40 : 16));
  b.setUint16(0, ext ? 65534 : (o.format ?? 1), true);
  b.setUint16(2, o.channels ?? 2, true);
  b.setUint32(4, o.rate ?? 8000, true);
  b.setUint32(8, (o.rate ?? 8000) * (o.block ?? 4), true);
  b.setUint16(12, o.block ?? 4, true);
  b.setUint16(14, o.bits ?? 16, true);
  if (ext) {
    b.setUint16(16, 22, true);
    b.setUint16(24, o.extensibleSub!, true);
  }
  return new Uint8Array(b.buffer);
}

const samples = (...values: number[]) => {
  const b = new DataView(new ArrayBuffer(values.length * 2));
  values.forEach((v, i) => b.setInt16(i * 2, v, true));
  return new Uint8Array(b.buffer);
};

const monoSamples = (out: Uint8Array) => {
  const v = new DataView(out.buffer, out.byteOffset);
  return Array.from({ length: (out.length - 44) / 2 }, (_, i) => v.getInt16(44 + i * 2, true));
};

describe('parseWav', () => {
  it('finds data after an odd-sized chunk and its pad byte', () => {
    const file = riff([
      ['fmt ', fmt()],
      ['LIST', Uint8Array.of(1, 2, 3)],
      ['data', samples(1000, 3000)],
    ]);
    expect(parseWav(file)).toEqual({
      audioFormat: 1,
      channels: 2,
      sampleRate: 8000,
      blockAlign: 4,
      bitsPerSample: 16,
      dataOffset: 12 + 24 + 12 + 8,
      dataLength: 4,
    });
  });

  it.each<[string, Uint8Array]>([
    ['too short', Uint8Array.of(82, 73, 70, 70)],
    ['not RIFF', Uint8Array.from([...'RIFX\0\0\0\0WAVE'].map((c) => c.charCodeAt(0)))],
    [
      'data before fmt',
      riff([
        ['data', samples(1, 2)],
        ['fmt ', fmt()],
      ]),
    ],
    [
      'no data chunk',
      riff([
        ['fmt ', fmt()],
        ['LIST', Uint8Array.of(1, 2)],
      ]),
    ],
    [
      'fmt smaller than 16',
      riff([
        ['fmt ', fmt().subarray(0, 14)],
        ['data', samples(1, 2)],
      ]),
    ],
    ['fmt body cut off by the end of the file', riff([['fmt ', fmt().subarray(0, 10), 16]])],
    [
      'extensible fmt shorter than 40',
      riff([
        ['fmt ', fmt({ extensibleSub: 1 }).subarray(0, 24), 24],
        ['data', samples(1, 2)],
      ]),
    ],
    [
      'zero channels',
      riff([
        ['fmt ', fmt({ channels: 0 })],
        ['data', samples(1, 2)],
      ]),
    ],
    [
      'zero sample rate',
      riff([
        ['fmt ', fmt({ rate: 0 })],
        ['data', samples(1, 2)],
      ]),
    ],
    [
      'zero block align',
      riff([
        ['fmt ', fmt({ block: 0 })],
        ['data', samples(1, 2)],
      ]),
    ],
    [
      'chunk size past the end of the file',
      riff([
        ['fmt ', fmt()],
        ['JUNK', Uint8Array.of(1), 0xfffffff0],
      ]),
    ],
  ])('refuses %s', (_n, file) => {
    expect(parseWav(file)).toBeNull();
  });

  it.each([0, 0xffffffff, 400])('a data size of %d reads to the end of the file', (declared) => {
    const file = riff([
      ['fmt ', fmt()],
      ['data', Uint8Array.from({ length: 10 }, (_, i) => i), declared],
    ]);
    expect(parseWav(file)?.dataLength).toBe(10);
  });
});

describe('downmixStereoWavToMono', () => {
  it('averages each pair with the floor, dropping a trailing partial frame', () => {
    const file = riff([
      ['fmt ', fmt()],
      ['LIST', Uint8Array.of(9)],
      ['data', samples(1000, 3000, -1, 0, 32767, 32767, -32768, -32768, -3, 0)],
    ]);
    const out = downmixStereoWavToMono(file)!;
    expect(monoSamples(out)).toEqual([2000, -1, 32767, -32768, -2]);
    const v = new DataView(out.buffer);
    const text = (at: number) => String.fromCharCode(...out.subarray(at, at + 4));
    expect([text(0), v.getUint32(4, true), text(8), text(12), v.getUint32(16, true)]).toEqual(['RIFF', 36 + 10, 'WAVE', 'fmt ', 16]);
    expect([
      v.getUint16(20, true),
      v.getUint16(22, true),
      v.getUint32(24, true),
      v.getUint32(28, true),
      v.getUint16(32, true),
      v.getUint16(34, true),
    ]).toEqual([1, 1, 8000, 16000, 2, 16]);
    expect([text(36), v.getUint32(40, true)]).toEqual(['data', 10]);
  });

  it('keeps 10 remaining bytes as 2 frames (48 bytes out) when the data size lies', () => {
    const file = riff([
      ['fmt ', fmt()],
      ['data', samples(2, 4, 6, 8, 7), 0xffffffff],
    ]);
    const out = downmixStereoWavToMono(file)!;
    expect(out.length).toBe(48);
    expect(monoSamples(out)).toEqual([3, 7]);
  });

  it('downmixes an extensible header whose sub-format is PCM', () => {
    const file = riff([
      ['fmt ', fmt({ extensibleSub: 1 })],
      ['data', samples(10, 20)],
    ]);
    expect(monoSamples(downmixStereoWavToMono(file)!)).toEqual([15]);
  });

  it.each<[string, Uint8Array]>([
    [
      'mono 16-bit',
      riff([
        ['fmt ', fmt({ channels: 1, block: 2 })],
        ['data', samples(1, 2)],
      ]),
    ],
    [
      'stereo 8-bit',
      riff([
        ['fmt ', fmt({ bits: 8, block: 2 })],
        ['data', Uint8Array.of(1, 2, 3, 4)],
      ]),
    ],
    [
      'extensible 24-bit',
      riff([
        ['fmt ', fmt({ extensibleSub: 1, bits: 24, block: 6 })],
        ['data', new Uint8Array(12)],
      ]),
    ],
    [
      'float',
      riff([
        ['fmt ', fmt({ format: 3, bits: 32, block: 8 })],
        ['data', new Uint8Array(16)],
      ]),
    ],
    [
      'stereo 16-bit with a wrong block align',
      riff([
        ['fmt ', fmt({ block: 6 })],
        ['data', samples(1, 2, 3)],
      ]),
    ],
    ['not a WAV at all', Uint8Array.from([0x49, 0x44, 0x33, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0])],
  ])('leaves %s unchanged', (_n, file) => {
    expect(downmixStereoWavToMono(file)).toBeNull();
    const prepared = prepareWavForPlayback(file);
    expect(prepared.downmixed).toBe(false);
    expect(prepared.bytes).toBe(file);
  });

  it('reads samples from a view into a larger buffer', () => {
    const file = riff([
      ['fmt ', fmt()],
      ['data', samples(100, 300)],
    ]);
    const padded = new Uint8Array(file.length + 3);
    padded.set(file, 3);
    expect(monoSamples(downmixStereoWavToMono(padded.subarray(3))!)).toEqual([200]);
  });
});
