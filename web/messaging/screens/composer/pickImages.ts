// Picking images for a message: at most five, each at most 5 MB and of an image type, refused
// before anything is uploaded.
import * as ImagePicker from 'expo-image-picker';
import { Platform } from 'react-native';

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

type Asset = Pick<ImagePicker.ImagePickerAsset, 'uri' | 'fileName' | 'mimeType' | 'fileSize' | 'file'>;

/**
 * The web view's own file chooser. The picker module's web form never settles when a chosen file
 * is not an image, so the files are read here and judged by the rules below.
 */
function chooseWebFiles(o: { multiple: boolean; capture: boolean }): Promise<Asset[] | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/*';
    input.multiple = o.multiple;
    if (o.capture) input.setAttribute('capture', 'environment');
    input.style.display = 'none';
    let done = false;
    const finish = (assets: Asset[] | null) => {
      if (done) return;
      done = true;
      input.remove();
      resolve(assets);
    };
    input.addEventListener('change', () => {
      const files = Array.from(input.files ?? []);
      finish(
        files.length
          ? files.map((f) => ({ uri: URL.createObjectURL(f), fileName: f.name, mimeType: f.type, fileSize: f.size, file: f }))
          : null,
      );
    });
    input.addEventListener('cancel', () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}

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
  if (Platform.OS === 'web') {
    const picked = await chooseWebFiles({ multiple: true, capture: false });
    return picked ? screenAssets(picked).map(toOutgoingMedia) : null;
  }
  const r = await ImagePicker.launchImageLibraryAsync({
    mediaTypes: ['images'],
    allowsMultipleSelection: true,
    selectionLimit: free,
    quality: 0.8,
  });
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
  if (Platform.OS === 'web') {
    const picked = await chooseWebFiles({ multiple: false, capture: true });
    return picked?.[0] ? screenAssets([picked[0]]).map(toOutgoingMedia) : null;
  }
  const r = await ImagePicker.launchCameraAsync({ mediaTypes: ['images'], quality: 0.8 });
  if (r.canceled || !r.assets?.[0]) return null;
  return screenAssets([r.assets[0]]).map(toOutgoingMedia);
}
