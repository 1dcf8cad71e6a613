// An orphaned dialog (its agent's socket died while the media went on) moves onto the line's next agent once
// that one is up: the far end's requests in the dialog (its BYE) then reach the call, and the call's own
// requests (a hang-up, an ICE restart) leave through the live socket. The line keeps one contact address for
// all its agents, so the far end's requests, addressed to that contact, are accepted by the new agent.
import { SessionState, type Session, type UserAgent } from 'sip.js';

interface CoreWithDialogs {
  dialogs: Map<string, unknown>;
}

interface MovableDialog {
  id: string;
  core: CoreWithDialogs;
}

function dialogOf(session: Session): MovableDialog | null {
  const d = (session as unknown as { dialog?: MovableDialog }).dialog;
  return d && typeof d.id === 'string' && d.core && d.core.dialogs instanceof Map ? d : null;
}

/** True when the agent can carry the session's requests now: a live socket other than the dead one. */
export function canCarryDialog(ua: UserAgent | null | undefined, session: Session): ua is UserAgent {
  if (!ua || session.state === SessionState.Terminated || !dialogOf(session)) return false;
  try {
    return ua.transport.isConnected();
  } catch {
    return false;
  }
}

/**
 * Hands the session's dialog to the agent: its requests go out through the agent's socket from now on and
 * the agent passes the far end's requests in that dialog to it. Answers whether the dialog now lives there.
 */
export function moveDialogTo(session: Session, ua: UserAgent): boolean {
  if (!canCarryDialog(ua, session)) return false;
  const dialog = dialogOf(session) as MovableDialog;
  const to = ua.userAgentCore as unknown as CoreWithDialogs;
  if (dialog.core === to) return true;
  dialog.core.dialogs.delete(dialog.id);
  dialog.core = to;
  to.dialogs.set(dialog.id, dialog);
  return true;
}
