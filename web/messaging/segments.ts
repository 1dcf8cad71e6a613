// SMS segment counting by GSM 03.38: the basic table counts one, the extension table two (it is
// sent as escape + character); anything outside both makes the text UCS-2.
export interface SegmentInfo {
  segments: number;
  chars: number;
  remaining: number;
  encoding: 'GSM-7' | 'Unicode';
}

const GSM_BASIC =
  '@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !"#¤%&\'()*+,-./0123456789:;<=>?¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà';
const GSM_EXTENSION = '^{}\\[~]|€\f';

const basic = new Set(Array.from(GSM_BASIC));
const extension = new Set(Array.from(GSM_EXTENSION));

export const GSM_SINGLE = 160;
export const GSM_PART = 153;
export const UCS2_SINGLE = 70;
export const UCS2_PART = 67;

/** Septets of a GSM-7 text, or null when some character is in neither table. */
export function gsmLength(text: string): number | null {
  let n = 0;
  for (const ch of text) {
    if (basic.has(ch)) n += 1;
    else if (extension.has(ch)) n += 2;
    else return null;
  }
  return n;
}

export function countSegments(text: string): SegmentInfo {
  const gsm = gsmLength(text);
  const encoding = gsm === null ? 'Unicode' : 'GSM-7';
  // UCS-2 counts UTF-16 code units: an emoji outside the basic plane takes two
  const units = gsm === null ? text.length : gsm;
  const single = gsm === null ? UCS2_SINGLE : GSM_SINGLE;
  const part = gsm === null ? UCS2_PART : GSM_PART;
  if (units <= single) return { segments: 1, chars: text.length, remaining: single - units, encoding };
  const segments = Math.ceil(units / part);
  return { segments, chars: text.length, remaining: segments * part - units, encoding };
}
