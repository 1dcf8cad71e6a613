// The profile form's rules: what a save sends and which picked images may be uploaded.
export interface ProfileFields {
  firstName: string;
  lastName: string;
  phone: string;
}

const FIELDS: (keyof ProfileFields)[] = ['firstName', 'lastName', 'phone'];

export const profileChanged = (initial: ProfileFields, edited: ProfileFields): boolean =>
  FIELDS.some((f) => initial[f].trim() !== edited[f].trim());

/**
 * Each field in order: its trimmed value when not empty (also when unchanged); null when the user
 * cleared a field that had a value; left out otherwise.
 */
export function buildProfileUpdate(initial: ProfileFields, edited: ProfileFields): Partial<Record<keyof ProfileFields, string | null>> {
  const body: Partial<Record<keyof ProfileFields, string | null>> = {};
  for (const f of FIELDS) {
    const value = edited[f].trim();
    if (value) body[f] = value;
    else if (initial[f].trim()) body[f] = null;
  }
  return body;
}

export const AVATAR_TYPES: readonly string[] = ['image/jpeg', 'image/jpg', 'image/png'];
export const AVATAR_MAX_BYTES = 5_242_880;

export interface PickedImage {
  uri: string;
  fileName?: string | null;
  mimeType?: string | null;
  fileSize?: number | null;
  file?: File | null;
}

/** Why a picked image may not be uploaded, checked before any upload; null when it may. */
export function avatarRefusal(picked: PickedImage): { title: string; message: string } | null {
  const type = (picked.mimeType || picked.file?.type || 'image/jpeg').toLowerCase();
  if (!AVATAR_TYPES.includes(type)) return { title: 'Unsupported format', message: 'Please choose a JPEG or PNG image.' };
  const size = typeof picked.fileSize === 'number' ? picked.fileSize : picked.file?.size;
  if (typeof size === 'number' && size > AVATAR_MAX_BYTES)
    return { title: 'Image Too Large', message: 'Please choose an image under 5 MB.' };
  return null;
}

export const digitsOnly = (text: string): string => text.replace(/\D/g, '');
