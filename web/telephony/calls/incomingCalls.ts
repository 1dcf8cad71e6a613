// Receiving a call: the decision on every incoming INVITE (offer, Do Not Disturb, a pressed decline or
// answer, call waiting, Replaces), its ring and notification.
import { Invitation, SessionState, type Session } from 'sip.js';
import { startInboundRing } from '../media/callAudio';
import { lastPushWakeCallId } from './wake/preInvite';
import { callContextFromSession } from '../callContext';
import { formatRemoteParty, remoteNumberFromInvitation } from '../callerId/remoteIdentity';
import { OFFER_REFUSALS, sdpOfferVerdict } from '../media/sdpOffer';
import { prepareCallMedia } from '../media/sdpFactory';
import { codecPreferenceModifier } from '../media/holdSdp';
import { playCallAudio } from '../media/remoteAudio';
import { isReplacedBy, replacesOf } from './replaces';
import { breadcrumb, report } from '../diagnostics/telemetry';
import { sessionIdOf, type EngineDeps, type EngineSlots } from './callEngineShared';
import type { CallWaiting } from './callWaiting';
import type { LocalAccepts } from './localAccepts';
import type { PreInviteLatches } from './preInviteLatches';
import type { SipDispatch } from '../sipState';
import type { SipLog } from '../types';

export interface IncomingHost {
  slots: Pick<EngineSlots, 'sessionRef' | 'heldSessionRef' | 'prefsRef'>;
  dispatch: SipDispatch;
  log: SipLog;
  deps: Pick<EngineDeps, 'getInboundEndRejectOptions' | 'haptic' | 'notify' | 'closeNotification' | 'isDesktopShell' | 'focusMainWindow'>;
  latches: PreInviteLatches;
  accepts: LocalAccepts;
  waiting: CallWaiting;
  /** A new INVITE clears the marks of a call that ended here. */
  clearMarkers: () => void;
  /** Attaches the engine's state handling to a call that becomes current. */
  wire: (session: Session) => void;
  rememberNumber: (session: Session, number: string | null) => void;
  onAnswerFailure: (error: unknown, phase: string, session: Session) => void;
}

export class IncomingCalls {
  /** When the last INVITE arrived (0 once its ringing call was dropped here). */
  private inviteArrivedAt = 0;

  constructor(private readonly h: IncomingHost) {}

  private get current(): Session | null {
    return this.h.slots.sessionRef.current;
  }

  get arrivedAt(): number {
    return this.inviteArrivedAt;
  }

  forgetArrival(): void {
    this.inviteArrivedAt = 0;
  }

  handleInvite(invitation: Invitation): void {
    // an offer no voice call can answer is refused before anything rings or is shown
    const offer = sdpOfferVerdict(invitation.request.body, invitation.request.getHeader('Content-Type'));
    if (offer !== 'ok') {
      this.h.log('onInvite.offer.refused', { offer });
      invitation.reject(OFFER_REFUSALS[offer]).catch(() => undefined);
      return;
    }
    this.h.clearMarkers();
    const cur0 = this.current;
    if (cur0 && cur0.state === SessionState.Established && isReplacedBy(cur0, replacesOf(invitation))) {
      this.takeOverReplaced(cur0, invitation);
      return;
    }
    if (this.h.slots.prefsRef.current.doNotDisturb) {
      this.h.log('onInvite.dnd.reject');
      invitation.reject({ statusCode: 486, reasonPhrase: 'Busy Here' }).catch(() => undefined);
      return;
    }
    const caller = remoteNumberFromInvitation(invitation);
    const pushCallId = lastPushWakeCallId();
    const declined = this.h.latches.takeDecline(caller, pushCallId);
    if (declined) {
      this.h.log('onInvite.preInviteDecline.reject');
      invitation.reject(this.h.deps.getInboundEndRejectOptions(declined.reason ?? '')).catch(() => undefined);
      return;
    }
    const cur = this.current;
    if (cur && cur.state !== SessionState.Terminated && (cur.state !== SessionState.Terminating || !!this.h.slots.heldSessionRef.current)) {
      this.h.waiting.receive(invitation);
      return;
    }
    // The answer's connection gathers while the call rings.
    prepareCallMedia(invitation.userAgent);
    if (this.h.slots.prefsRef.current.vibrateOnCall) {
      try {
        this.h.deps.haptic?.();
      } catch {
        // nothing is felt on the desktop
      }
    }
    this.h.dispatch({
      type: 'incomingCallRang',
      party: formatRemoteParty(invitation),
      number: caller,
      context: callContextFromSession(invitation),
    });
    this.h.slots.sessionRef.current = invitation;
    this.h.rememberNumber(invitation, caller);
    this.h.wire(invitation);
    this.inviteArrivedAt = Date.now();
    breadcrumb('sip.timing', 't1');

    if (this.h.latches.takeAnswer(caller, pushCallId)) {
      this.h.accepts.begin(invitation);
      breadcrumb('sip.timing', 't2');
      invitation.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] }).catch((e) => {
        this.h.accepts.settled(invitation);
        this.h.onAnswerFailure(e, 'onInvite-auto-accept', invitation);
      });
      return;
    }
    startInboundRing();
    const party = formatRemoteParty(invitation);
    try {
      this.h.deps.notify({
        title: 'Incoming call',
        body: party,
        tag: this.notificationTag(invitation),
        onClick: () => {
          try {
            window.focus();
          } catch {
            // ignored
          }
        },
      });
    } catch {
      // ignored
    }
    if (this.h.deps.isDesktopShell()) this.h.deps.focusMainWindow().catch(() => undefined);
  }

  /**
   * The far end of an attended transfer replaces the call the user is on: the new leg is answered in its
   * place (the user already took this call) and the old one ended once the new one is up.
   */
  private takeOverReplaced(old: Session, invitation: Invitation): void {
    this.h.log('onInvite.replaces');
    const oldParty = formatRemoteParty(old as never);
    const oldNumber = remoteNumberFromInvitation(old as never);
    this.h.dispatch({
      type: 'callReplaced',
      party: formatRemoteParty(invitation),
      number: remoteNumberFromInvitation(invitation),
      context: callContextFromSession(invitation),
    });
    this.h.slots.sessionRef.current = invitation;
    this.h.rememberNumber(invitation, remoteNumberFromInvitation(invitation));
    this.h.wire(invitation);
    this.inviteArrivedAt = Date.now();
    this.h.accepts.begin(invitation);
    invitation.accept({ sessionDescriptionHandlerModifiers: [codecPreferenceModifier] }).then(
      () => old.bye().catch((e) => report(e, { tags: { sipPhase: 'replaces-bye' } })),
      (e) => {
        this.h.accepts.settled(invitation);
        report(e, { tags: { sipPhase: 'replaces-accept' } });
        if (this.current !== invitation || old.state !== SessionState.Established) return;
        // The replacement failed: the user stays on the call they had.
        this.h.slots.sessionRef.current = old;
        this.h.dispatch({ type: 'replacementFailed', party: oldParty, number: oldNumber });
        playCallAudio(old);
      },
    );
  }

  private notificationTag(session: Session): string {
    return sessionIdOf(session) ?? `inv-${this.inviteArrivedAt}`;
  }

  closeNotificationOf(session: Session): void {
    try {
      this.h.deps.closeNotification(this.notificationTag(session));
    } catch {
      // ignored
    }
  }
}
