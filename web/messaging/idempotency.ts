// Keys that make a message send safe to repeat: the service answers a repeated key with the first send.
import { OrvikApiError } from './frame';

export const IDEMPOTENCY_IN_PROGRESS = 'IDEMPOTENCY_IN_PROGRESS';
export const IN_PROGRESS_REFETCH_MS = 4000;

const hex = (bytes: ArrayLike<number>) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

function fromBytes(bytes: number[]): string {
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const h = hex(bytes);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** A version-4 UUID, lower-case, 8-4-4-4-12. */
export function newIdempotencyKey(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  try {
    if (c && typeof c.randomUUID === 'function') return c.randomUUID().toLowerCase();
  } catch {
    // fall through to random bytes
  }
  try {
    if (c && typeof c.getRandomValues === 'function') return fromBytes(Array.from(c.getRandomValues(new Uint8Array(16))));
  } catch {
    // fall through to the ordinary generator
  }
  return fromBytes(Array.from({ length: 16 }, () => Math.floor(256 * Math.random())));
}

/** The service already holds a send with this key and is still working on it. */
export function isIdempotencyInProgress(error: unknown): boolean {
  return error instanceof OrvikApiError && error.statusCode === 409 && error.errorCode === IDEMPOTENCY_IN_PROGRESS;
}
