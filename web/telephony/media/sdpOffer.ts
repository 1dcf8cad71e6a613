// Whether an incoming INVITE's offer can be answered with a voice call, decided before anything
// rings: SDP that does not parse is refused 400, an offer with no usable audio stream (video only,
// no media lines, every audio port 0) 488. An INVITE without a body is answerable (the offer comes
// with our answer).

export type SdpOfferVerdict = 'ok' | 'no-audio' | 'malformed';

export const OFFER_REFUSALS = {
  'no-audio': { statusCode: 488, reasonPhrase: 'Not Acceptable Here' },
  malformed: { statusCode: 400, reasonPhrase: 'Bad Request' },
} as const;

const LINE = /^[a-z]=/;
const MEDIA = /^m=(\S+) (\d+)(?:\/\d+)? (\S+)(?: \S+)+$/;

export function sdpOfferVerdict(body: unknown, contentType?: string | null): SdpOfferVerdict {
  if (body === undefined || body === null || body === '') return 'ok';
  if (typeof body !== 'string') return 'malformed';
  if (contentType && !/^\s*application\/sdp\s*(;|$)/i.test(contentType)) return 'malformed';
  const lines = body.split(/\r?\n/).filter((l, i, all) => l !== '' || i < all.length - 1);
  if (lines.length === 0 || lines[0].trim() !== 'v=0') return 'malformed';
  if (lines.some((l) => !LINE.test(l))) return 'malformed';
  if (!lines.some((l) => l.startsWith('o=')) || !lines.some((l) => l.startsWith('s='))) return 'malformed';
  let audio = false;
  for (const l of lines) {
    if (!l.startsWith('m=')) continue;
    const m = MEDIA.exec(l.trimEnd());
    if (!m) return 'malformed';
    if (m[1] === 'audio' && Number(m[2]) !== 0) audio = true;
  }
  return audio ? 'ok' : 'no-audio';
}
