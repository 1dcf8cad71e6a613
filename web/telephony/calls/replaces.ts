// An INVITE with Replaces (RFC 3891): the far end of an attended transfer taking over a dialog this user
// agent already has. The dialog's Call-ID must match, its local tag the header's to-tag and its remote tag
// the from-tag; anything else is an ordinary new call.
import type { Invitation, Session } from 'sip.js';

export interface ReplacesTarget {
  callId: string;
  toTag: string;
  fromTag: string;
}

export function parseReplaces(value: string | null | undefined): ReplacesTarget | null {
  if (!value) return null;
  const [callId, ...params] = value.split(';').map((p) => p.trim());
  if (!callId) return null;
  const param = (name: string) => params.find((p) => p.toLowerCase().startsWith(`${name}=`))?.slice(name.length + 1) ?? '';
  const toTag = param('to-tag');
  const fromTag = param('from-tag');
  return toTag && fromTag ? { callId, toTag, fromTag } : null;
}

export function isReplacedBy(session: Session | null | undefined, target: ReplacesTarget | null): boolean {
  const d = session?.dialog as unknown as { callId?: string; localTag?: string; remoteTag?: string } | undefined;
  return !!(d && target && d.callId === target.callId && d.localTag === target.toTag && d.remoteTag === target.fromTag);
}

export function replacesOf(invitation: Invitation): ReplacesTarget | null {
  try {
    return parseReplaces(invitation.request.getHeader('Replaces'));
  } catch {
    return null;
  }
}
