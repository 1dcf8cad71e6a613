// Voicemail rules: the record's shape, labels, search, duration text, the read-flag cache rule,
// when playback marks a message read, and the PIN rules with the texts of every PIN failure.
import { OrvikApiError } from '../../session/request';

export interface VoicemailMessage {
  id: string;
  isRead: boolean;
  callerName: string | null;
  callerNumber: string | null;
  durationSeconds: number;
  recordedAt: string;
  transcription: string | null;
  transcriptionStatus?: string;
}

export interface VoicemailList {
  messages: VoicemailMessage[];
  unreadCount: number | null;
}

export const VOICEMAIL_PIN_COPY = {
  rowLabel: 'Voicemail PIN',
  screenTitle: 'Voicemail PIN',
  intro: 'Your PIN protects your voicemail box. You enter it when you check voicemail from a desk phone or by dialing *97.',
  defaultNote: 'Until you change it, your PIN is your extension number. Choose 4 to 10 digits that are not your extension number.',
  newPinLabel: 'New PIN',
  newPinPlaceholder: '4 to 10 digits',
  newPinA11y: 'New voicemail PIN',
  confirmPinLabel: 'Confirm new PIN',
  confirmPinPlaceholder: 'Enter the same PIN again',
  confirmPinA11y: 'Confirm new voicemail PIN',
  saveButton: 'Save PIN',
  cancelButton: 'Cancel',
  errorRequired: 'Enter a new PIN.',
  errorDigitsOnly: 'Your PIN can only contain numbers.',
  errorLength: 'Voicemail PIN must be 4–10 digits.',
  errorIsExtension: 'Your voicemail PIN can’t be your extension number.',
  errorConfirmRequired: 'Enter your new PIN again to confirm it.',
  errorMismatch: 'The PINs don’t match.',
  successTitle: 'PIN updated',
  successMessage: 'Use your new PIN the next time you check voicemail.',
  errorNoExtension:
    'No extension is assigned to you, so there is no voicemail PIN to change. Ask your administrator to assign you an extension.',
  errorNoVoicemail: 'Voicemail is not set up for your extension. Ask your administrator to turn it on.',
  errorGeneric: 'We couldn’t update your PIN. Check your connection and try again.',
} as const;

export const VOICEMAIL_AUDIO_ERROR = 'Could not load voicemail audio.';
const NOT_CONFIGURED_TEXT = 'Voicemail is not set up for your extension.';

const text = (v: unknown): string | null => (typeof v === 'string' && v.length > 0 ? v : null);

/** One message of the service's answer; anything without an id is dropped. */
export function normalizeVoicemail(raw: unknown): VoicemailMessage | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const id = typeof r.id === 'string' ? r.id : typeof r.id === 'number' ? String(r.id) : null;
  if (!id) return null;
  const seconds = Number(r.durationSeconds);
  return {
    id,
    isRead: r.isRead === true,
    callerName: text(r.callerName),
    callerNumber: text(r.callerNumber),
    durationSeconds: Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0,
    recordedAt: typeof r.recordedAt === 'string' ? r.recordedAt : '',
    transcription: text(r.transcription),
    ...(typeof r.transcriptionStatus === 'string' ? { transcriptionStatus: r.transcriptionStatus } : {}),
  };
}

/** The cached list from an answer {data, meta.unreadCount}. */
export function voicemailListFrom(answer: unknown): VoicemailList {
  const a = (answer && typeof answer === 'object' ? answer : {}) as { data?: unknown; meta?: { unreadCount?: unknown } };
  const messages = Array.isArray(a.data) ? a.data.map(normalizeVoicemail).filter((m): m is VoicemailMessage => !!m) : [];
  const count = a.meta?.unreadCount;
  return { messages, unreadCount: typeof count === 'number' && Number.isFinite(count) ? count : null };
}

const sameMessage = (a: VoicemailMessage, b: VoicemailMessage): boolean =>
  a.id === b.id &&
  a.isRead === b.isRead &&
  a.callerName === b.callerName &&
  a.callerNumber === b.callerNumber &&
  a.durationSeconds === b.durationSeconds &&
  a.recordedAt === b.recordedAt &&
  a.transcription === b.transcription &&
  a.transcriptionStatus === b.transcriptionStatus;

/**
 * A new answer with the unchanged messages of the old list kept (the same objects, so memoised rows
 * stay as they are), and the old list itself when nothing changed. A box of thousands is read again
 * on every focus: comparing its known fields is a fraction of the cost of a generic deep compare.
 */
export function shareVoicemailList(old: unknown, next: unknown): unknown {
  const a = old as VoicemailList | undefined;
  const b = next as VoicemailList | undefined;
  if (!a || !b || !Array.isArray(a.messages) || !Array.isArray(b.messages)) return next;
  let byId: Map<string, VoicemailMessage> | null = null;
  let same = a.messages.length === b.messages.length && a.unreadCount === b.unreadCount;
  const messages = b.messages.map((m, i) => {
    let before: VoicemailMessage | undefined = a.messages[i];
    if (before?.id !== m.id) {
      byId ??= new Map(a.messages.map((x) => [x.id, x]));
      before = byId.get(m.id);
    }
    if (before && (before === m || sameMessage(before, m))) {
      if (before !== a.messages[i]) same = false;
      return before;
    }
    same = false;
    return m;
  });
  return same ? a : { ...b, messages };
}

export function voicemailCallerLabel(m: Pick<VoicemailMessage, 'callerName' | 'callerNumber'>): string {
  return text(m.callerName) ?? text(m.callerNumber) ?? 'Unknown caller';
}

/** The query is lower-cased but not trimmed; missing name or number count as empty. */
export function voicemailMatchesQuery(m: Pick<VoicemailMessage, 'callerName' | 'callerNumber'>, query: string): boolean {
  const q = query.toLowerCase();
  return (m.callerNumber ?? '').toLowerCase().includes(q) || (m.callerName ?? '').toLowerCase().includes(q);
}

/** 75 → "1:15", 9 → "0:09". */
export function durationText(seconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export const playerTimeText = (ms: number): string => durationText(Math.floor(ms / 1000));

export function unreadCountOf(list: VoicemailList | undefined): number {
  if (!list) return 0;
  return list.unreadCount ?? list.messages.filter((m) => !m.isRead).length;
}

/** The read flag of one message in a copy of the list; nothing changes when it is already so. */
export function patchVoicemailRead(list: VoicemailList | undefined, id: string, isRead: boolean): VoicemailList | undefined {
  if (!list) return list;
  const at = list.messages.findIndex((m) => m.id === id);
  if (at < 0 || list.messages[at].isRead === isRead) return list;
  const messages = list.messages.slice();
  messages[at] = { ...messages[at], isRead };
  const unreadCount = list.unreadCount === null ? null : isRead ? Math.max(0, list.unreadCount - 1) : list.unreadCount + 1;
  return { messages, unreadCount };
}

/** The list without one message; an unread one lowers the server's count. */
export function removeVoicemail(list: VoicemailList | undefined, id: string): VoicemailList | undefined {
  if (!list) return list;
  const gone = list.messages.find((m) => m.id === id);
  if (!gone) return list;
  const unreadCount = list.unreadCount !== null && !gone.isRead ? Math.max(0, list.unreadCount - 1) : list.unreadCount;
  return { messages: list.messages.filter((m) => m.id !== id), unreadCount };
}

/**
 * Playback marks a message read once its audio is really playing, never when loading starts
 * (a load that fails leaves the message unread).
 */
export function shouldMarkReadOnPlayback(
  message: Pick<VoicemailMessage, 'isRead'> | undefined,
  event: 'load-started' | 'playing' | 'failed',
): boolean {
  return event === 'playing' && !!message && !message.isRead;
}

export const digitsOnly = (value: string): string => value.replace(/\D+/g, '');

/** The first PIN rule that fails gives its text; null when the PIN can be saved. */
export function validateVoicemailPin(pin: string, confirm: string, extensionNumber?: string | null): string | null {
  const c = VOICEMAIL_PIN_COPY;
  if (!pin) return c.errorRequired;
  if (!/^[0-9]+$/.test(pin)) return c.errorDigitsOnly;
  if (pin.length < 4 || pin.length > 10) return c.errorLength;
  if (extensionNumber && pin === extensionNumber) return c.errorIsExtension;
  if (!confirm) return c.errorConfirmRequired;
  if (confirm !== pin) return c.errorMismatch;
  return null;
}

/** Where a validation text is shown: the two confirmation rules under the confirmation field. */
export const isConfirmError = (message: string | null): boolean =>
  message === VOICEMAIL_PIN_COPY.errorConfirmRequired || message === VOICEMAIL_PIN_COPY.errorMismatch;

/** The text a failed PIN save shows. */
export function pinFailureMessage(error: unknown): string {
  const c = VOICEMAIL_PIN_COPY;
  if (error instanceof OrvikApiError) {
    if (error.statusCode === 400) return error.message && !error.message.startsWith('HTTP ') ? error.message : c.errorLength;
    if (error.statusCode === 404) {
      return error.message === NOT_CONFIGURED_TEXT || error.errorCode === 'VOICEMAIL_NOT_CONFIGURED'
        ? c.errorNoVoicemail
        : c.errorNoExtension;
    }
  }
  return c.errorGeneric;
}
