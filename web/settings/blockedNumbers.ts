// Rules of the personal call block list: what a typed number becomes, who sees the entry, and
// when a refused load is the service's own explanation.
import { OrvikApiError } from './frame';

/** Digits only; ten digits get the leading 1; fewer than 7 or more than 15 digits are no number. */
export function normalizeBlockNumber(text: string): string | null {
  const digits = (text ?? '').replace(/\D/g, '');
  const full = digits.length === 10 ? `1${digits}` : digits;
  return full.length < 7 || full.length > 15 ? null : full;
}

/** The "Blocked Numbers" entry is hidden only for a user known to have no extension at all. */
export function showBlockedNumbersEntry(
  user: { extensionId?: string | null; extensionNumber?: string | null } | null | undefined,
): boolean {
  if (!user) return true;
  return !(user.extensionId == null && user.extensionNumber == null);
}

/** The service's reason for not offering the feature (a 403 other than "FORBIDDEN"), else null. */
export function blockedNumbersGateMessage(error: unknown): string | null {
  if (!(error instanceof OrvikApiError) || error.statusCode !== 403 || error.errorCode === 'FORBIDDEN') return null;
  const text = error.message.trim();
  return text === '' || text === 'HTTP 403' ? null : text;
}
