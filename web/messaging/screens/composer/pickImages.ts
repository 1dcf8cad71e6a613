// Picking images for a message: at most five, each at most 5 MB and of an image type, refused
// before anything is uploaded.
import * as ImagePicker from 'expo-image-picker';

import { infoAlert } from '../../../ui/alerts';
import {
  isAcceptedImage,
  MMS_MAX_IMAGES,
  MMS_TOO_LARGE_MESSAGE,
  MMS_TOO_LARGE_TITLE,
  NOT_AN_IMAGE_MESSAGE,
  NOT_AN_IMAGE_TITLE,
  partitionMmsAssets,
} from '../../attachments';
import type { OutgoingMedia } from '../../types';

type Asset = ImagePicker.ImagePickerAsset;

export function toOutgoingMedia(a: Asset): OutgoingMedia {
  return {
    uri: a.uri,
    name: a.fileName || `photo_${Date.now()}.jpg`,
    type: a.mimeType || 'image/jpeg',
    ...(a.file ? { file: a.file } : {}),
  };
}

const maxAlert = () => infoAlert('Maximum attachments', 'You can attach up to 5 images per message.');

/** Keeps images of an accepted type and size, telling the user about the ones refused. */
export function screenAssets(assets: Asset[]): Asset[] {
  const typed = assets.filter((a) => isAcceptedImage({ mimeType: a.mimeType ?? undefined, file: a.file ?? null }));
  const { kept, tooLarge } = partitionMmsAssets(typed.map((a) => ({ ...a, fileSize: a.fileSize ?? undefined, file: a.file ?? null })));
  if (typed.length < assets.length) infoAlert(NOT_AN_IMAGE_TITLE, NOT_AN_IMAGE_MESSAGE);
  else if (tooLarge > 0) infoAlert(MMS_TOO_LARGE_TITLE, MMS_TOO_LARGE_MESSAGE);
  return kept as Asset[];
}

export async function chooseFromLibrary(attached: number): Promise<OutgoingMedia[] | null> {
  const free = MMS_MAX_IMAGES - attached;
  if (free <= 0) {
    maxAlert();
    return null;
  }
  const perm = await ImagePicker.requestMediaLibraryPermissionsAsync();
  if (!perm.granted) {
    infoAlert('Permission Required', 'Photo library access is needed to attach images.');
    return null;
  }
  const r = await ImagePicker.launchImageLibraryAsync({ mediaTypes: ['images'], allowsMultipleSelection: true, selectionLimit: free, quality: 0.8 });
  if (r.canceled || !r.assets) return null;
  return screenAssets(r.assets).map(toOutgoingMedia);
}

export async function takePhoto(attached: number): Promise<OutgoingMedia[] | null> {
  if (attached >= MMS_MAX_IMAGES) {
    maxAlert();
    return null;
  }
  const perm = await ImagePicker.requestCameraPermissionsAsync();
  if (!perm.granted) {
    infoAlert('Permission Required', 'Camera access is needed to take photos.');
    return null;
  }
  const r = await ImagePicker.launchCameraAsync({ mediaTypes: ['images'], quality: 0.8 });
  if (r.canceled || !r.assets?.[0]) return null;
  return screenAssets([r.assets[0]]).map(toOutgoingMedia);
}
