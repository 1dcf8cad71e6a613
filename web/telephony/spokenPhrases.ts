// What a screen reader says for the line's status, the tab bar, the dial pad and the call's phase.
import type { CallState, SipStatus } from './types';

export function sipStatusPhrase(status: SipStatus): string | null {
  switch (status) {
    case 'registered':
      return 'phone connected';
    case 'connecting':
      return 'phone connecting';
    case 'error':
    case 'failed':
      return 'phone not connected';
    default:
      return null;
  }
}

export function buildTabAccessibilityLabel(o: {
  label: string;
  unread?: number;
  missedCalls?: number;
  voicemails?: number;
  sipStatus?: SipStatus;
}): string {
  const parts = [o.label];
  if ((o.unread ?? 0) > 0) parts.push(`${o.unread} unread`);
  if ((o.missedCalls ?? 0) > 0) parts.push(`${o.missedCalls} missed call${o.missedCalls === 1 ? '' : 's'}`);
  if ((o.voicemails ?? 0) > 0) parts.push(`${o.voicemails} new voicemail${o.voicemails === 1 ? '' : 's'}`);
  const phrase = o.sipStatus ? sipStatusPhrase(o.sipStatus) : null;
  if (phrase) parts.push(phrase);
  return parts.join(', ');
}

const KEY_LETTERS: Record<string, string> = {
  '2': 'A B C',
  '3': 'D E F',
  '4': 'G H I',
  '5': 'J K L',
  '6': 'M N O',
  '7': 'P Q R S',
  '8': 'T U V',
  '9': 'W X Y Z',
};

export function dialKeyAccessibilityLabel(key: string, opts: { zeroTypesPlus?: boolean } = {}): string {
  if (key === '*') return 'star';
  if (key === '#') return 'pound';
  if (key === '0') return opts.zeroTypesPlus ? '0, plus' : '0';
  if (KEY_LETTERS[key]) return `${key}, ${KEY_LETTERS[key]}`;
  return key;
}

export function dialDisplayAccessibilityLabel(text: string): string {
  if (!text) return 'No number entered';
  const spoken = Array.from(text).map((c) => (c === '*' ? 'star' : c === '#' ? 'pound' : c === '+' ? 'plus' : c));
  return `Number entered: ${spoken.join(' ')}`;
}

export function callPhaseAnnouncement(state: CallState, onHold: boolean): string | null {
  switch (state) {
    case 'initiating':
      return 'Calling';
    case 'ringing':
      return 'Ringing';
    case 'established':
      return onHold ? 'Call on hold' : 'Call connected';
    case 'terminating':
      return 'Ending call';
    default:
      return null;
  }
}
