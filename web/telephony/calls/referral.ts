// A transfer the far end asks for (RFC 3515): an in-dialog REFER of the established current call is
// followed as an ordinary outgoing call to a party of the service (with Replaces for an attended
// transfer); SIP.js reports its progress to the transferor in NOTIFYs. Anything else is refused 403 and
// the call stays as it is. Part of the call engine, which places the new call and ends or restores the
// referred one.
import { SessionState, type Referral, type Session } from 'sip.js';

import { isEngineEmergencyTarget } from './dialTarget';
import { cleanSipDisplayName } from '../callerId/displayName';

export interface ReferTarget {
  scheme?: string;
  user?: string;
  host?: string;
  /** The target carries a Replaces header (attended transfer). */
  replaces: boolean;
}

export type ReferVerdict = 'follow' | 'not-current-call' | 'not-established' | 'consult-running' | 'outside-domain' | 'emergency';

/**
 * Whether to follow a REFER. The target must be a party of the service: a user of its SIP domain, or —
 * for an attended transfer — the device contact of the consulted party, which WebSocket clients name
 * under the reserved ".invalid" domain (RFC 7118) and only the service's edge can reach. An emergency
 * number is never dialled on a peer's word: emergency calls go through the user's own dial path.
 */
export function referVerdict(o: {
  isCurrent: boolean;
  state: SessionState;
  consultRunning: boolean;
  target: ReferTarget | null;
  realm: string;
}): ReferVerdict {
  if (!o.isCurrent) return 'not-current-call';
  if (o.state !== SessionState.Established) return 'not-established';
  if (o.consultRunning) return 'consult-running';
  const t = o.target;
  const host = (t?.host ?? '').toLowerCase();
  if (!t || !/^sips?$/i.test(t.scheme ?? '') || !t.user || !o.realm) return 'outside-domain';
  if (isEngineEmergencyTarget(t.user)) return 'emergency';
  if (host === o.realm.toLowerCase()) return 'follow';
  if (t.replaces && isDeviceContactHost(host)) return 'follow';
  return 'outside-domain';
}

/** A WebSocket client's own contact address (RFC 7118): its user part is a random name, no one's number. */
function isDeviceContactHost(host: string | undefined): boolean {
  return /^[a-z0-9-]+(\.[a-z0-9-]+)*\.invalid$/.test((host ?? '').toLowerCase());
}

/**
 * Whom the call placed for a REFER reaches, as the user is shown it: the Refer-To's identity. An attended
 * transfer names the consulted party's device contact, whose user part means nothing to anyone; its
 * display name (which SIP.js writes as the consulted party) stands for the party then, and for the number
 * when it is one. The far end's asserted identity, once it answers, replaces both.
 */
export function referredParty(referTo: { displayName?: string; uri: { user?: string; host?: string } }): {
  party: string;
  number: string | null;
} {
  const name = cleanSipDisplayName(referTo.displayName) ?? '';
  const user = referTo.uri.user ?? '';
  if (isDeviceContactHost(referTo.uri.host)) {
    return { party: name || 'Unknown', number: /^\+?\d+$/.test(name) ? name : null };
  }
  return { party: name && name !== user ? `${name} (${user})` : user, number: user || null };
}

export function referTargetOf(referral: Referral): ReferTarget | null {
  try {
    const uri = referral.referTo.uri;
    return { scheme: uri.scheme, user: uri.user, host: uri.host, replaces: !!referral.replaces };
  } catch {
    return null;
  }
}

interface Followed {
  referred: Session;
  heldLocally: boolean;
  failed: boolean;
}

/** The calls placed to follow a REFER, and the calls they replace. */
export class ReferralBook {
  private byCall = new WeakMap<Session, Followed>();
  private referredAway = new WeakSet<Session>();

  add(call: Session, referred: Session, heldLocally: boolean): void {
    this.byCall.set(call, { referred, heldLocally, failed: false });
    this.referredAway.add(referred);
  }

  has(call: Session): boolean {
    return this.byCall.has(call);
  }

  /** The call placed for a REFER was refused by its far end. */
  markFailed(call: Session): void {
    const f = this.byCall.get(call);
    if (f) f.failed = true;
  }

  /** A referred call whose end is expected and changes nothing on screen. */
  isReferredAway(session: Session): boolean {
    return this.referredAway.has(session);
  }

  /** The new call is up: the call it replaces is over; answers it when it still needs its BYE. */
  takeOver(call: Session): Session | null {
    const f = this.byCall.get(call);
    if (!f) return null;
    this.byCall.delete(call);
    return f.referred.state === SessionState.Established ? f.referred : null;
  }

  /**
   * The new call ended before it was up. A refused one hands back the referred call when it is still
   * there ({restore}); one the user ended takes the referred call with it ({end}).
   */
  ended(call: Session): { restore: Session; heldLocally: boolean } | { end: Session } | null {
    const f = this.byCall.get(call);
    if (!f) return null;
    this.byCall.delete(call);
    if (f.referred.state !== SessionState.Established) return null;
    if (f.failed) {
      this.referredAway.delete(f.referred);
      return { restore: f.referred, heldLocally: f.heldLocally };
    }
    return { end: f.referred };
  }
}
