// Which of the user's business numbers may send, how one is named, and the business number of a
// conversation id ("<contact>:<business number>").
import { formatPhone } from '../ui/format';
import type { MessagingPhone } from './types';

export const BARRED_NUMBER_STATUSES = ['available', 'reserved', 'grace_period', 'porting_out', 'ported_out', 'disconnected'];

const digitsOf = (n: string | null | undefined) => String(n ?? '').replace(/\D/g, '');

export function sameNumber(a: string | null | undefined, b: string | null | undefined): boolean {
  const x = digitsOf(a);
  const y = digitsOf(b);
  if (!x || !y) return false;
  if (x === y) return true;
  return x.length >= 10 && y.length >= 10 && x.slice(-10) === y.slice(-10);
}

export function eligibleSendFromNumbers(
  phones: MessagingPhone[] | null | undefined,
  excludedNumber: string | null = null,
): MessagingPhone[] {
  return (phones ?? []).filter(
    (p) =>
      p.messagingEnabled === true &&
      p.isActive !== false &&
      (p.status == null || !BARRED_NUMBER_STATUSES.includes(p.status)) &&
      !(excludedNumber && sameNumber(p.number, excludedNumber)),
  );
}

export function describeSendFromNumber(phone: MessagingPhone): string {
  const formatted = formatPhone(phone.number);
  return phone.friendlyName ? `${phone.friendlyName} (${formatted})` : formatted;
}

export function conversationBusinessNumber(conversationId: string | null | undefined): string | null {
  if (!conversationId) return null;
  const i = conversationId.indexOf(':');
  if (i < 0) return null;
  const rest = conversationId.slice(i + 1).trim();
  return rest || null;
}

export function conversationContactNumber(conversationId: string | null | undefined): string | null {
  if (!conversationId) return null;
  const i = conversationId.indexOf(':');
  const head = (i < 0 ? conversationId : conversationId.slice(0, i)).trim();
  return head || null;
}
