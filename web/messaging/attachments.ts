// Attachment rules: the kind and file name of a media address, the MMS size limit, and which
// addresses may be opened at all (http and https only).
export type AttachmentKind = 'image' | 'video' | 'audio' | 'file';

const IMAGE = ['.jpg', '.jpeg', '.png', '.gif', '.webp', '.heic'];
const VIDEO = ['.mp4', '.mov', '.m4v', '.3gp', '.webm'];
const AUDIO = ['.mp3', '.m4a', '.aac', '.amr', '.wav', '.ogg'];

export function attachmentKind(url: string): AttachmentKind {
  const u = String(url ?? '')
    .toLowerCase()
    .split('?')[0];
  if (IMAGE.some((x) => u.includes(x))) return 'image';
  if (VIDEO.some((x) => u.includes(x))) return 'video';
  if (AUDIO.some((x) => u.includes(x))) return 'audio';
  return 'file';
}

export function attachmentFileName(url: string): string {
  const path = String(url ?? '')
    .split('?')[0]
    .split('#')[0];
  const last = path.split('/').pop() ?? '';
  let name = last;
  try {
    name = decodeURIComponent(last);
  } catch {
    // keep it as written
  }
  return name || 'attachment';
}

export const KIND_LABEL: Record<AttachmentKind, string> = { image: 'Image', video: 'Video', audio: 'Audio', file: 'Attachment' };

/** Only http(s) addresses are opened or shown; anything else (javascript:, data:, file:) is refused. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const u = new URL(url);
    return u.protocol === 'https:' || u.protocol === 'http:';
  } catch {
    return false;
  }
}

export const MMS_MAX_BYTES = 5242880;
export const MMS_MAX_IMAGES = 5;
export const MMS_TOO_LARGE_TITLE = 'Image too large';
export const MMS_TOO_LARGE_MESSAGE = 'Images must be 5 MB or smaller to send.';
export const ACCEPTED_IMAGE_TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/heic', 'image/heif'];
export const NOT_AN_IMAGE_TITLE = 'Unsupported file';
export const NOT_AN_IMAGE_MESSAGE = 'Only images (JPEG, PNG, GIF, WebP or HEIC) can be attached.';

export interface PickedAsset {
  fileSize?: number;
  file?: { size?: number; type?: string } | null;
  mimeType?: string;
}

const sizeOf = (a: PickedAsset): number | null =>
  typeof a.fileSize === 'number' ? a.fileSize : typeof a.file?.size === 'number' ? a.file.size : null;

export function partitionMmsAssets<T extends PickedAsset>(assets: T[]): { kept: T[]; tooLarge: number } {
  const kept: T[] = [];
  let tooLarge = 0;
  for (const a of assets) {
    const size = sizeOf(a);
    if (size !== null && size > MMS_MAX_BYTES) tooLarge += 1;
    else kept.push(a);
  }
  return { kept, tooLarge };
}

/** The picker's filter is only a hint: a file of another type is refused before upload. */
export function isAcceptedImage(a: PickedAsset): boolean {
  const type = (a.mimeType ?? a.file?.type ?? '').toLowerCase();
  return !type || ACCEPTED_IMAGE_TYPES.includes(type);
}
