jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));

import { OrvikApiError, TransportFailure } from '../../session/request';
import {
  durationText,
  patchVoicemailRead,
  pinFailureMessage,
  removeVoicemail,
  shareVoicemailList,
  shouldMarkReadOnPlayback,
  unreadCountOf,
  validateVoicemailPin,
  voicemailCallerLabel,
  voicemailListFrom,
  voicemailMatchesQuery,
  VOICEMAIL_PIN_COPY as C,
  type VoicemailList,
  type VoicemailMessage,
} from './rules';
import { seekFill, seekPositionFromX, seekStep } from './seek';

const msg = (id: string, isRead: boolean, extra: Partial<VoicemailMessage> = {}): VoicemailMessage => ({
  id,
  isRead,
  callerName: null,
  callerNumber: '+15125550123',
  durationSeconds: 30,
  recordedAt: '2026-12-01T10:00:00Z',
  transcription: null,
  ...extra,
});
const list = (unreadCount: number | null): VoicemailList => ({ messages: [msg('a', false), msg('b', true)], unreadCount });

describe('PIN validation', () => {
  it.each([
    ['empty PIN', '', '', '1001', C.errorRequired],
    ['a letter', '12a4', '12a4', '1001', C.errorDigitsOnly],
    ['a blank', '12 34', '12 34', '1001', C.errorDigitsOnly],
    ['three digits', '123', '123', '1001', C.errorLength],
    ['eleven digits', '12345678901', '12345678901', '1001', C.errorLength],
    ['the extension number', '1001', '1001', '1001', C.errorIsExtension],
    ['empty confirmation', '4826', '', '1001', C.errorConfirmRequired],
    ['different confirmation', '4826', '4827', '1001', C.errorMismatch],
    ['a letter wins over a short PIN', 'a1', '', '1001', C.errorDigitsOnly],
    ['length wins over the confirmation', '12', '', '1001', C.errorLength],
    ['four digits', '4826', '4826', '1001', null],
    ['ten digits', '9081726354', '9081726354', '1001', null],
    ['no extension: any 4 digits', '1001', '1001', null, null],
  ])('%s', (_n, pin, confirm, ext, want) => {
    expect(validateVoicemailPin(pin, confirm, ext)).toBe(want);
  });
});

describe('PIN failure texts', () => {
  const api = (status: number, message: string, code = 'X') => new OrvikApiError(message, status, code, true);
  it.each([
    [
      'a 400 with the server text',
      api(400, 'Your voicemail PIN can’t be your extension number.'),
      'Your voicemail PIN can’t be your extension number.',
    ],
    ['a 400 without a text', api(400, 'HTTP 400'), C.errorLength],
    ['voicemail not set up', api(404, 'Voicemail is not set up for your extension.', 'VOICEMAIL_NOT_CONFIGURED'), C.errorNoVoicemail],
    ['not configured by code', api(404, 'Not here', 'VOICEMAIL_NOT_CONFIGURED'), C.errorNoVoicemail],
    ['no extension', api(404, 'No extension is assigned to your account.', 'VORN_NO_EXTENSION'), C.errorNoExtension],
    ['a 500', api(500, 'Internal error'), C.errorGeneric],
    ['offline', new TransportFailure('Network request failed', null, false, false), C.errorGeneric],
    ['a timeout', new TransportFailure('timed out', null, true, false), C.errorGeneric],
  ])('%s', (_n, error, want) => {
    expect(pinFailureMessage(error)).toBe(want);
  });
});

describe('mark read', () => {
  it.each([
    ['reading an unread message', list(3), 'a', true, ['a', true], 2],
    ['reading with no server count', list(null), 'a', true, ['a', true], null],
    ['marking a read message unread', list(1), 'b', false, ['b', false], 2],
    ['the count never goes below 0', list(0), 'a', true, ['a', true], 0],
  ])('%s', (_n, before, id, isRead, [which, flag], count) => {
    const after = patchVoicemailRead(before, id as string, isRead as boolean)!;
    expect(after.messages.find((m) => m.id === which)!.isRead).toBe(flag);
    expect(after.unreadCount).toBe(count);
  });

  it('changes nothing for an already-read message, an unknown id or no list', () => {
    const before = list(3);
    expect(patchVoicemailRead(before, 'b', true)).toBe(before);
    expect(patchVoicemailRead(before, 'zz', true)).toBe(before);
    expect(patchVoicemailRead(undefined, 'a', true)).toBeUndefined();
  });

  it.each([
    ['unread, loading started', false, 'load-started', false],
    ['unread, load failed', false, 'failed', false],
    ['unread, audio playing', false, 'playing', true],
    ['already read, audio playing', true, 'playing', false],
  ] as const)('playback marks read: %s', (_n, isRead, event, want) => {
    expect(shouldMarkReadOnPlayback({ isRead }, event)).toBe(want);
  });
});

describe('voicemail list', () => {
  it('normalises the answer and its unread count', () => {
    const l = voicemailListFrom({ data: [{ id: 'vm1', isRead: false, durationSeconds: 75 }, { nope: 1 }], meta: { unreadCount: 'x' } });
    expect(l.messages.map((m) => m.id)).toEqual(['vm1']);
    expect(l.unreadCount).toBeNull();
    expect(voicemailListFrom(null)).toEqual({ messages: [], unreadCount: null });
  });

  it.each([
    ['server count wins even when all are read', { messages: [msg('a', true)], unreadCount: 3 }, 3],
    ['without a server count the unread are counted', { messages: [msg('a', false), msg('b', true)], unreadCount: null }, 1],
    ['no data', undefined, 0],
  ])('unread count: %s', (_n, l, want) => {
    expect(unreadCountOf(l as VoicemailList | undefined)).toBe(want);
  });

  it('deleting an unread message lowers the count; a read one keeps it', () => {
    expect(removeVoicemail(list(2), 'a')).toEqual({ messages: [msg('b', true)], unreadCount: 1 });
    expect(removeVoicemail(list(2), 'b')?.unreadCount).toBe(2);
  });

  it.each([
    [{ callerName: 'Maria', callerNumber: '+1512' }, 'Maria'],
    [{ callerName: '', callerNumber: '+1512' }, '+1512'],
    [{ callerName: null, callerNumber: null }, 'Unknown caller'],
  ])('caller label of %j', (m, want) => {
    expect(voicemailCallerLabel(m)).toBe(want);
  });

  it.each([
    ['maria', true],
    ['MARIA', true],
    ['555', true],
    [' maria', false],
    ['bob', false],
  ])('search %j', (q, want) => {
    expect(voicemailMatchesQuery({ callerName: 'Maria Lopez', callerNumber: '+15125550123' }, q)).toBe(want);
  });

  it.each([
    [75, '1:15'],
    [9, '0:09'],
    [0, '0:00'],
    [600, '10:00'],
  ])('duration %i s reads %s', (s, want) => {
    expect(durationText(s)).toBe(want);
  });
});

describe('a re-read list keeps what did not change', () => {
  const old = (): VoicemailList => ({
    messages: [msg('a', false), msg('b', true, { transcription: 'hi' }), msg('c', true)],
    unreadCount: 1,
  });
  const copy = (l: VoicemailList): VoicemailList => ({ ...l, messages: l.messages.map((m) => ({ ...m })) });

  it('answers the old list itself when every message is equal', () => {
    const before = old();
    expect(shareVoicemailList(before, copy(before))).toBe(before);
  });

  it.each<[string, (l: VoicemailList) => VoicemailList, string[]]>([
    [
      'a flag flips',
      (l) => ({ ...l, messages: l.messages.map((m) => (m.id === 'b' ? { ...m, isRead: false } : m)), unreadCount: 2 }),
      ['a', 'c'],
    ],
    [
      'a transcript arrives',
      (l) => ({
        ...l,
        messages: l.messages.map((m) => (m.id === 'c' ? { ...m, transcription: 'new', transcriptionStatus: 'completed' } : m)),
      }),
      ['a', 'b'],
    ],
    ['a new message comes first', (l) => ({ ...l, messages: [msg('z', false), ...l.messages], unreadCount: 2 }), ['a', 'b', 'c']],
    ['one is deleted', (l) => ({ ...l, messages: l.messages.filter((m) => m.id !== 'a'), unreadCount: 0 }), ['b', 'c']],
    ['only the server count moves', (l) => ({ ...l, unreadCount: 5 }), ['a', 'b', 'c']],
  ])('%s: a new list with its new data, the unchanged messages the old objects', (_, change, kept) => {
    const before = old();
    const next = change(copy(before));
    const shared = shareVoicemailList(before, next) as VoicemailList;
    expect(shared).not.toBe(before);
    expect(shared).toEqual(next);
    for (const m of shared.messages) {
      const was = before.messages.find((x) => x.id === m.id);
      if (kept.includes(m.id)) expect(m).toBe(was);
      else expect(m).not.toBe(was);
    }
  });

  it('takes the answer as it is without an old list', () => {
    const next = old();
    expect(shareVoicemailList(undefined, next)).toBe(next);
  });
});

describe('seek bar', () => {
  it.each([
    [50, 100, 10000, 5000],
    [-10, 100, 10000, 0],
    [150, 100, 10000, 10000],
    [50, 0, 10000, 0],
    [50, 100, 0, 0],
  ])('x %d of width %d over %d ms → %d', (x, w, d, want) => {
    expect(seekPositionFromX(x, w, d)).toBe(want);
  });

  it('fills by position, capped, and steps 5 s within the duration', () => {
    expect(seekFill(2000, 0)).toBe(0);
    expect(seekFill(20000, 10000)).toBe(1);
    expect(seekStep(8000, 10000, 1)).toBe(10000);
    expect(seekStep(3000, 10000, -1)).toBe(0);
    expect(seekStep(3000, 10000, 1)).toBe(8000);
  });
});
