// Reads the naming and weight of a WOFF2 font in Node, enough to tell which face a file holds:
// the table directory, then the one Brotli stream holding every table back to back.
import { brotliDecompressSync } from 'zlib';

// WOFF2's known-table list, in its order (a directory entry names its table by index).
const KNOWN_TAGS =
  'cmap head hhea hmtx maxp name OS/2 post cvt  fpgm glyf loca prep CFF  VORG EBDT EBLC gasp hdmx kern LTSH PCLT VDMX vhea vmtx BASE GDEF GPOS GSUB EBSC JSTF MATH CBDT CBLC COLR CPAL SVG  sbix acnt avar bdat bloc bsln cvar fdsc feat fmtx fvar gvar hsty just lcar mort morx opbd prop trak Zapf Silf Glat Gloc Feat Sill'
    .match(/.{4}\s?/g)!
    .map((t) => t.slice(0, 4));

export type Woff2Face = { family: string; subfamily: string; weight: number; tables: string[] };

function base128(buf: Buffer, at: { pos: number }): number {
  let value = 0;
  for (let i = 0; i < 5; i++) {
    const byte = buf[at.pos++];
    value = value * 128 + (byte & 0x7f);
    if (!(byte & 0x80)) return value;
  }
  throw new Error('bad UIntBase128');
}

export function readWoff2(buf: Buffer): Woff2Face {
  if (buf.toString('latin1', 0, 4) !== 'wOF2') throw new Error('not a WOFF2 file');
  const numTables = buf.readUInt16BE(12);
  const compressedSize = buf.readUInt32BE(20);
  const at = { pos: 48 };
  const dir: { tag: string; length: number }[] = [];
  for (let i = 0; i < numTables; i++) {
    const flags = buf[at.pos++];
    const tag = (flags & 0x3f) === 0x3f ? buf.toString('latin1', at.pos, (at.pos += 4)) : KNOWN_TAGS[flags & 0x3f];
    const version = flags >> 6;
    const origLength = base128(buf, at);
    // glyf and loca are transformed unless version 3; every other table only when version is not 0
    const transformed = tag === 'glyf' || tag === 'loca' ? version !== 3 : version !== 0;
    dir.push({ tag, length: transformed ? base128(buf, at) : origLength });
  }
  const data = brotliDecompressSync(buf.subarray(at.pos, at.pos + compressedSize));
  const tables = new Map<string, Buffer>();
  let offset = 0;
  for (const { tag, length } of dir) {
    tables.set(tag, data.subarray(offset, offset + length));
    offset += length;
  }
  const name = tables.get('name')!;
  const nameOf = (id: number) => {
    const count = name.readUInt16BE(2);
    const strings = name.readUInt16BE(4);
    for (let r = 0; r < count; r++) {
      const rec = 6 + r * 12;
      // Windows, Unicode BMP: UTF-16BE
      if (name.readUInt16BE(rec) === 3 && name.readUInt16BE(rec + 6) === id) {
        const s = name.subarray(strings + name.readUInt16BE(rec + 10), strings + name.readUInt16BE(rec + 10) + name.readUInt16BE(rec + 8));
        return Buffer.from(s).swap16().toString('utf16le');
      }
    }
    return '';
  };
  return {
    family: nameOf(16) || nameOf(1),
    subfamily: nameOf(17) || nameOf(2),
    weight: tables.get('OS/2')!.readUInt16BE(4),
    tables: dir.map((d) => d.tag),
  };
}
