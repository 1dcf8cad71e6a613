// Tiny but valid media files for the object storage: PCM WAV recordings and PDF fax documents.

/** 16-bit PCM WAV with a sine tone per channel (the right channel a fifth above the left). */
export function makeWav(opts: { seconds?: number; sampleRate?: number; channels?: 1 | 2; hz?: number } = {}): Buffer {
  const rate = opts.sampleRate ?? 8000;
  const channels = opts.channels ?? 1;
  const hz = opts.hz ?? 440;
  const frames = Math.round(rate * (opts.seconds ?? 1));
  const dataLength = frames * channels * 2;
  const b = Buffer.alloc(44 + dataLength);
  b.write('RIFF', 0, 'ascii');
  b.writeUInt32LE(36 + dataLength, 4);
  b.write('WAVE', 8, 'ascii');
  b.write('fmt ', 12, 'ascii');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(channels, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * channels * 2, 28);
  b.writeUInt16LE(channels * 2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36, 'ascii');
  b.writeUInt32LE(dataLength, 40);
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) {
      const f = c === 0 ? hz : hz * 1.5;
      b.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * f * i) / rate)), 44 + (i * channels + c) * 2);
    }
  }
  return b;
}

const pdfText = (s: string) => s.replace(/[\\()]/g, (c) => `\\${c}`).replace(/[^\x20-\x7e]/g, '?');

/** A US-letter PDF with one line of text per page. */
export function makePdf(pages: number, title = 'Fax'): Buffer {
  const n = Math.max(1, Math.floor(pages));
  const objects: string[] = [];
  const pageIds = Array.from({ length: n }, (_, i) => 4 + i * 2);
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${n} >>`;
  objects[3] = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  pageIds.forEach((id, i) => {
    const stream = `BT /F1 24 Tf 72 700 Td (${pdfText(title)}) Tj 0 -36 Td (Page ${i + 1} of ${n}) Tj ET`;
    objects[id] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${id + 1} 0 R >>`;
    objects[id + 1] = `<< /Length ${Buffer.byteLength(stream)} >>\nstream\n${stream}\nendstream`;
  });
  let out = '%PDF-1.4\n';
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id++) {
    offsets[id] = Buffer.byteLength(out);
    out += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xref = Buffer.byteLength(out);
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id++) out += `${String(offsets[id]).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

/**
 * A PDF under the standard security handler whose user password is not empty: readers must ask
 * for a password before they can show a page. The pages themselves are those of makePdf.
 */
export function makeEncryptedPdf(pages: number, title = 'Fax'): Buffer {
  const plain = makePdf(pages, title).toString('latin1');
  const key = (c: string) => `<${c.repeat(64)}>`;
  const encrypt = `/Encrypt << /Filter /Standard /V 1 /R 2 /O ${key('a')} /U ${key('b')} /P -4 >> /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]`;
  return Buffer.from(plain.replace(/trailer\n<< /, `trailer\n<< ${encrypt} `), 'latin1');
}

export const isPdf = (data: Buffer) => data.subarray(0, 5).toString('latin1') === '%PDF-';

/** Page count of a PDF as far as a stand-in needs it: the page objects it declares (at least 1). */
export function pdfPageCount(data: Buffer): number {
  const text = data.toString('latin1');
  const n = (text.match(/\/Type\s*\/Page(?![s\w])/g) ?? []).length;
  return Math.max(1, n);
}

/** Image type by its leading bytes (uploads are not trusted by their declared type). */
export function imageTypeOf(data: Buffer): 'image/jpeg' | 'image/png' | undefined {
  if (data.length >= 3 && data[0] === 0xff && data[1] === 0xd8 && data[2] === 0xff) return 'image/jpeg';
  if (data.length >= 8 && data.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return 'image/png';
  return undefined;
}
