// Turns a recording's storage address into something the player can load: the file is fetched
// once, a stereo WAV is mixed down to mono and the result is served from a local object address.
import { OrvikApiError } from '../services';
import { parseWav, prepareWavForPlayback } from './wav';

export const RECORDING_DOWNLOAD_TIMEOUT_MS = 90_000;

export interface PlayableRecording {
  uri: string;
  downmixed: boolean;
  release: () => void;
}

export class RecordingDownloadError extends Error {
  readonly statusCode: number;
  constructor(statusCode: number) {
    super(`Recording download failed: HTTP ${statusCode}`);
    this.name = 'RecordingDownloadError';
    this.statusCode = statusCode;
  }
}

export function recordingErrorMessage(error: unknown): string {
  if (error instanceof OrvikApiError && error.statusCode === 403) return "You don't have access to this recording.";
  if (error instanceof OrvikApiError && error.statusCode === 404) return 'This recording is no longer available.';
  return 'Could not load the recording.';
}

/** Only web addresses are fetched or handed to the player; anything else from the service is refused. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const { protocol } = new URL(url);
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

const WAV_TYPE = 'audio/wav';

/**
 * Wraps the bytes in a local object of their media type. A WAV is labelled audio/wav; anything
 * else keeps the type its download came with, so the player decodes it as what it is.
 */
export function writePlayableWav(bytes: Uint8Array, _uniqueid: string, otherType = ''): { uri: string; release: () => void } {
  const type = parseWav(bytes) ? WAV_TYPE : otherType;
  const uri = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  let released = false;
  return {
    uri,
    release: () => {
      if (released) return;
      released = true;
      URL.revokeObjectURL(uri);
    },
  };
}

const remote = (url: string): PlayableRecording => ({ uri: url, downmixed: false, release: () => undefined });

export async function preparePlayableRecording(url: string, uniqueid: string): Promise<PlayableRecording> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), RECORDING_DOWNLOAD_TIMEOUT_MS);
  let bytes: Uint8Array;
  let type: string;
  try {
    // A plain request: the storage address is signed, and the API's headers must not reach it.
    const answer = await fetch(url, { signal: abort.signal });
    if (!answer.ok) throw new RecordingDownloadError(answer.status);
    type = answer.headers.get('content-type') ?? '';
    bytes = new Uint8Array(await answer.arrayBuffer());
  } catch (error) {
    if (error instanceof RecordingDownloadError) throw error;
    // Cannot download here (network, time limit): let the player stream the address itself.
    return remote(url);
  } finally {
    clearTimeout(timer);
  }
  try {
    const prepared = prepareWavForPlayback(bytes);
    const local = writePlayableWav(prepared.bytes, uniqueid, type);
    return { uri: local.uri, downmixed: prepared.downmixed, release: local.release };
  } catch {
    return remote(url);
  }
}
