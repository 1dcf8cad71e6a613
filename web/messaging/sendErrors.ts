// Every failure of a send, turned into the title and text the user reads; and the gate before
// resending a message whose first send timed out.
import { OrvikApiError, isReportSuppressed, isRequestTimeout, report } from './frame';
import type { SmsMessage } from './types';

export interface SmsErrorInfo {
  title: string;
  message: string;
}

export function isSendNumberUnavailable(error: unknown): boolean {
  return error instanceof OrvikApiError && error.expected && error.statusCode === 400 && error.errorCode === 'SEND_NUMBER_UNAVAILABLE';
}

// The REST client's own message when the answer carried none.
const isFallbackMessage = (e: OrvikApiError) => e.message === `HTTP ${e.statusCode}`;

function serverText(e: OrvikApiError): string {
  if (e.message && !isFallbackMessage(e)) return e.message;
  return e.serverError ?? '';
}

function mapApiError(e: OrvikApiError): SmsErrorInfo {
  const text = serverText(e);
  const s = e.statusCode;
  if (s === 400) {
    if (isSendNumberUnavailable(e)) return { title: "Can't send from this number", message: e.message };
    return { title: 'Invalid message', message: text || 'Check the phone number and message, then try again.' };
  }
  if (s === 401) return { title: 'Session expired', message: 'Your session has expired. Please log in again.' };
  if (s === 403) {
    if (e.expected && e.errorCode === 'CONTACT_OPTED_OUT') return { title: "Can't text this contact", message: e.message };
    if (e.expected && e.errorCode === 'CONTACT_BLOCKED') return { title: 'Contact blocked', message: e.message };
    return {
      title: 'Permission denied',
      message: text || "You don't have permission to send messages. Contact your administrator.",
    };
  }
  if (s === 429) {
    if (e.errorCode === 'PAID_LIMIT_REACHED' && text) return { title: 'Message limit reached', message: text };
    return { title: 'Rate limited', message: 'Too many messages sent. Please wait a moment and try again.' };
  }
  if (s >= 500) return { title: 'Server error', message: 'Something went wrong on our end. Please try again in a few minutes.' };
  return { title: 'Send failed', message: text || 'Could not send the message. Please try again.' };
}

export const TIMEOUT_INFO: SmsErrorInfo = {
  title: 'Request timed out',
  message:
    'The server took too long to respond, so we stopped waiting. It may still have gone through — check the conversation before sending again.',
};

export const CONNECTION_INFO: SmsErrorInfo = {
  title: 'Connection error',
  message: 'Could not reach the server. Check your internet connection and try again.',
};

export function getSmsErrorInfo(error: unknown, ctx: { conversationId?: string | null; endpoint?: string } = {}): SmsErrorInfo {
  const api = error instanceof OrvikApiError ? error : null;
  if (!(api && api.expected) && !isReportSuppressed(error)) {
    const tags: Record<string, string> = { feature: 'sms-send' };
    if (api) {
      tags.statusCode = String(api.statusCode);
      if (api.errorCode) tags.errorCode = api.errorCode;
    }
    if (ctx.endpoint) tags.endpoint = ctx.endpoint;
    try {
      report(error, { tags, extra: { conversationId: ctx.conversationId ?? null } });
    } catch {
      // reporting never hides the message from the user
    }
  }
  if (api) return mapApiError(api);
  if (isRequestTimeout(error) || (error instanceof Error && error.name === 'AbortError')) return TIMEOUT_INFO;
  return CONNECTION_INFO;
}

// ---------------------------------------------------------------------------
// Retry gate

export function retryConfirmCopy(name: string | null) {
  return {
    title: 'This message may already have been sent',
    message: `Your message took too long to send, so we stopped waiting. We could not confirm whether it reached ${
      name || 'the recipient'
    }.\n\nCheck the conversation first — if the message did arrive, sending again will deliver a second copy.`,
    confirmText: 'Send again',
    cancelText: "Don't send",
  };
}

export function gateRetry(
  message: Pick<SmsMessage, 'sendOutcomeUnconfirmed'>,
  name: string | null,
  deps: {
    confirm: (o: { title: string; message: string; confirmText: string; cancelText: string; onConfirm: () => void }) => void;
    performRetry: () => void;
  },
): void {
  if (!message.sendOutcomeUnconfirmed) {
    deps.performRetry();
    return;
  }
  deps.confirm({ ...retryConfirmCopy(name), onConfirm: deps.performRetry });
}

export function retryIdempotencyKey(message: Pick<SmsMessage, 'sendOutcomeUnconfirmed' | 'idempotencyKey'>, make: () => string): string {
  if (message.sendOutcomeUnconfirmed && message.idempotencyKey) return message.idempotencyKey;
  return make();
}
