// Opening and copying attachment addresses. Only http(s) leaves the app: the web view hands a new
// browsing context to the shell, whose navigation policy opens it in the default browser.
import { infoAlert } from '../ui/alerts';
import { copyToClipboard } from '../ui/clipboard';
import { isWebAddress } from './attachments';

export async function shareMediaUrl(url: string): Promise<void> {
  try {
    if (!isWebAddress(url) || typeof window === 'undefined' || typeof window.open !== 'function') throw new Error('not openable');
    window.open(url, '_blank', 'noopener,noreferrer');
  } catch {
    infoAlert('Share failed', 'Could not share this attachment.');
  }
}

export async function copyMediaLink(url: string): Promise<void> {
  if (isWebAddress(url) && (await copyToClipboard(url))) infoAlert('Link copied', 'The attachment link was copied to the clipboard.');
  else infoAlert('Copy failed', 'Could not copy this link.');
}

/** Images may show from the service (http/https) or from the user's own pick (blob:). */
export function isDisplayableMedia(url: string): boolean {
  return url.startsWith('blob:') || isWebAddress(url);
}
