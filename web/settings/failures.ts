// The text a failed settings write shows.
import { TransportFailure } from './frame';

/**
 * The failure's own message: for a request that got no answer (offline, timed out) the client's
 * sentence for that, never the technical line; empty when there is none.
 */
export function failureText(error: unknown): string {
  if (error instanceof TransportFailure) return error.userMessage;
  if (error instanceof Error) return error.message.trim();
  return '';
}
