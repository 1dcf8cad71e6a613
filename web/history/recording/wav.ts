// Reads a WAV header and turns 16-bit stereo PCM into mono, because call recordings keep caller
// and callee on their own channels and a listener wants both in both ears. Header fields are
// treated as claims: sizes are checked against the bytes actually present.

export interface WavInfo {
  audioFormat: number;
  channels: number;
  sampleRate: number;
  blockAlign: number;
  bitsPerSample: number;
  dataOffset: number;
  dataLength: number;
}

export const WAV_HEADER_BYTES = 44;
const WAVE_FORMAT_PCM = 1;
const WAVE_FORMAT_EXTENSIBLE = 65534;

const ascii = (b: Uint8Array, at: number) => String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]);

export function parseWav(bytes: Uint8Array): WavInfo | null {
  if (bytes.length < 12 || ascii(bytes, 0) !== 'RIFF' || ascii(bytes, 8) !== 'WAVE') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let fmt: Omit<WavInfo, 'dataOffset' | 'dataLength'> | null = null;
  let offset = 12;
  while (bytes.length - offset >= 8) {
    const id = ascii(bytes, offset);
    const size = view.getUint32(offset + 4, true);
    const body = offset + 8;
    if (id === 'fmt ') {
      if (size < 16 || body + 16 > bytes.length) return null;
      let audioFormat = view.getUint16(body, true);
      if (audioFormat === WAVE_FORMAT_EXTENSIBLE) {
        if (size < 40 || body + 26 > bytes.length) return null;
        audioFormat = view.getUint16(body + 24, true);
      }
      fmt = {
        audioFormat,
        channels: view.getUint16(body + 2, true),
        sampleRate: view.getUint32(body + 4, true),
        blockAlign: view.getUint16(body + 12, true),
        bitsPerSample: view.getUint16(body + 14, true),
      };
    } else if (id === 'data') {
      if (!fmt) return null;
      const left = bytes.length - body;
      // A zero or oversized size (streams written before their length was known) means: to the end.
      const dataLength = size > 0 && size <= left ? size : left;
      if (fmt.channels === 0 || fmt.sampleRate === 0 || fmt.blockAlign === 0) return null;
      return { ...fmt, dataOffset: body, dataLength };
    }
    // Odd-sized chunks are followed by one pad byte.
    offset = body + size + (size % 2);
  }
  return null;
}

/** Mono copy of a 16-bit stereo PCM file, or null when the file is anything else. */
export function downmixStereoWavToMono(bytes: Uint8Array): Uint8Array | null {
  const info = parseWav(bytes);
  if (!info || info.audioFormat !== WAVE_FORMAT_PCM || info.channels !== 2 || info.bitsPerSample !== 16 || info.blockAlign !== 4) {
    return null;
  }
  const frames = Math.floor(info.dataLength / 4);
  const outLength = frames * 2;
  const out = new Uint8Array(WAV_HEADER_BYTES + outLength);
  const o = new DataView(out.buffer);
  const i = new DataView(bytes.buffer, bytes.byteOffset + info.dataOffset, frames * 4);
  const tag = (at: number, s: string) => {
    for (let k = 0; k < 4; k++) out[at + k] = s.charCodeAt(k);
  };
  tag(0, 'RIFF');
  o.setUint32(4, 36 + outLength, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  o.setUint32(16, 16, true);
  o.setUint16(20, WAVE_FORMAT_PCM, true);
  o.setUint16(22, 1, true);
  o.setUint32(24, info.sampleRate, true);
  o.setUint32(28, info.sampleRate * 2, true);
  o.setUint16(32, 2, true);
  o.setUint16(34, 16, true);
  tag(36, 'data');
  o.setUint32(40, outLength, true);
  for (let f = 0; f < frames; f++) {
    // The floor of the mean: an arithmetic shift keeps the sign.
    const mixed = (i.getInt16(f * 4, true) + i.getInt16(f * 4 + 2, true)) >> 1;
    o.setInt16(WAV_HEADER_BYTES + f * 2, mixed, true);
  }
  return out;
}

export function prepareWavForPlayback(bytes: Uint8Array): { bytes: Uint8Array; downmixed: boolean } {
  const mono = downmixStereoWavToMono(bytes);
  return mono ? { bytes: mono, downmixed: true } : { bytes, downmixed: false };
}
