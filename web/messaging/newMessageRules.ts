// The new-message screen's rules: which text is a number, what the target is, and the E.164 form sent.
export const isPhoneLike = (text: string) => /^[\d\s()+-]+$/.test(text) && /\d/.test(text);

/**
 * The target: the chosen contact's number, else a phone-like To field, else the recipient number
 * (the last number the field held, the one the screen was opened with, or the chosen contact's),
 * so a number stays the target while the field is used to look a name up.
 */
export function targetNumber(o: { contactPhone: string | null; toText: string; recipientNumber: string | null }): string | null {
  if (o.contactPhone) return o.contactPhone;
  if (isPhoneLike(o.toText)) return o.toText;
  return o.recipientNumber || null;
}

/** The recipient number after the To field changed: a phone-like text becomes it, anything else leaves it. */
export const recipientAfterTyping = (previous: string | null, toText: string): string | null => (isPhoneLike(toText) ? toText : previous);

export const digitsOf = (text: string) => text.replace(/\D/g, '');

/**
 * "+1" and ten digits for a bare North American number. A typed "+" keeps the number as written,
 * ten digits included: "+3221234567" is a complete international number, and adding a 1 would text
 * someone else.
 */
export function toE164(target: string): string {
  const d = digitsOf(target);
  if (target.trim().startsWith('+')) return `+${d}`;
  return d.length === 10 ? `+1${d}` : `+${d}`;
}

export function canSendNew(o: { target: string | null; body: string; hasSender: boolean; pending: boolean }): boolean {
  return !!o.target && digitsOf(o.target).length >= 10 && o.body.trim().length > 0 && o.hasSender && !o.pending;
}

/**
 * One idempotency key per message: kept for a retry after a timeout (the first try may have
 * arrived), replaced once the message or its recipient changes or after a definite answer.
 */
export class SendAttempt {
  private key: string | null = null;
  private signature = '';

  keyFor(signature: string, make: () => string): string {
    if (!this.key || this.signature !== signature) {
      this.key = make();
      this.signature = signature;
    }
    return this.key;
  }

  settled(outcomeUnknown: boolean): void {
    if (!outcomeUnknown) this.key = null;
  }
}
