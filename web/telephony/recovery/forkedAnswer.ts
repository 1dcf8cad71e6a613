// A forked INVITE whose answer comes from another device of the callee than the one that sent early media.
// The library fails such a call with 488; instead the answering dialog is taken and a fresh offer (ICE
// restart) is sent on it, so media follows the device that answered.
import type { Inviter, Session } from 'sip.js';

type AcceptHook = {
  earlyMediaDialog?: unknown;
  onAccept: (response: { session: unknown }) => Promise<void>;
};

export function acceptForkedAnswers(inviter: Inviter, onForkedAnswer: (session: Session) => void): void {
  const hook = inviter as unknown as AcceptHook;
  const original = hook.onAccept.bind(inviter);
  hook.onAccept = (response) => {
    if (!hook.earlyMediaDialog || hook.earlyMediaDialog === response.session) return original(response);
    hook.earlyMediaDialog = response.session;
    return original(response).then(() => onForkedAnswer(inviter));
  };
}
