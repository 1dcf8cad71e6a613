// Copying text for the user.
import * as Clipboard from 'expo-clipboard';

/** Whether the text reached the clipboard: the web's copy answers false, or throws, when it did not. */
export async function copyToClipboard(text: string): Promise<boolean> {
  try {
    return (await Clipboard.setStringAsync(text)) !== false;
  } catch {
    return false;
  }
}
