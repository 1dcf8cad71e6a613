// Test support: the call engine, the in-call controls and the transfers wired together as the provider
// wires them, on a real SIP.js user agent over the scripted peer, with the published state in one record.
import { UserAgent, type Session } from 'sip.js';

import { CallControls } from '../calls/callOperations';
import { CallEngine } from '../calls/callEngine';
import { TransferControls } from '../calls/transfer';
import type { CallContext, CallDirection, CallState, ConsultState, PendingCall, SipLogEntry, SipState } from '../types';
import { publishedState } from './publishedState';
import { mediaSdhFactory, ScriptedSipServer, type ParsedSip } from './scriptedSip';

export interface PublishedCallState {
  callState: CallState;
  party: string | null;
  number: string | null;
  context: CallContext | null;
  direction: CallDirection;
  muted: boolean;
  onHold: boolean;
  holdChanging: boolean;
  pending: PendingCall | null;
  heldParty: string;
  hasHeld: boolean;
  consultState: ConsultState;
  consultParty: string;
}

export async function callHarness(o: { dtmf?: 'rfc4733' | 'no-telephone-event' | 'none' } = {}) {
  const server = new ScriptedSipServer();
  const media = mediaSdhFactory({ dtmf: o.dtmf });
  let engine: CallEngine | null = null;
  const ua = new UserAgent({
    uri: UserAgent.makeURI('sip:1001@korvanet.localhost'),
    transportConstructor: server.transportClass() as never,
    sessionDescriptionHandlerFactory: media.factory as never,
    logLevel: 'error',
    logBuiltinEnabled: false,
    delegate: { onInvite: (inv) => engine?.handleInvite(inv) },
  });
  await ua.start();
  const state: PublishedCallState = {
    callState: 'idle',
    party: null,
    number: null,
    context: null,
    direction: null,
    muted: false,
    onHold: false,
    holdChanging: false,
    pending: null,
    heldParty: '',
    hasHeld: false,
    consultState: 'idle',
    consultParty: '',
  };
  const view = (s: SipState): PublishedCallState => ({
    callState: s.callState,
    party: s.remoteParty,
    number: s.remoteNumber,
    context: s.callContext,
    direction: s.direction,
    muted: s.isMuted,
    onHold: s.isOnHold,
    holdChanging: s.isHoldChanging,
    pending: s.pendingCall,
    heldParty: s.heldRemoteParty,
    hasHeld: s.hasHeldCall,
    consultState: s.consultState,
    consultParty: s.consultRemoteParty,
  });
  const { stateRef, dispatch } = publishedState((s) => Object.assign(state, view(s)));
  const alerts: Array<[string, string | undefined]> = [];
  const events: SipLogEntry[] = [];
  const log = (event: string, data?: Record<string, unknown>) => void events.push({ ts: Date.now(), event, data });
  const slots = {
    uaRef: { current: ua as UserAgent | null },
    sessionRef: { current: null as Session | null },
    heldSessionRef: { current: null as Session | null },
    consultSessionRef: { current: null as Session | null },
    localStreamRef: { current: null },
    realmRef: { current: 'korvanet.localhost' },
    sipIdentityRef: { current: { desired: 'k', active: 'k' } },
    waitForSipReadyRef: { current: null },
    prefsRef: { current: {} },
    stateRef,
  };
  const alert = (t: string, m?: string) => void alerts.push([t, m]);
  engine = new CallEngine(slots as never, dispatch, log, {
    infoAlert: alert,
    notify: () => undefined,
    closeNotification: () => undefined,
    focusMainWindow: async () => undefined,
    isDesktopShell: () => true,
    getInboundEndRejectOptions: (reason) =>
      reason === 'unanswered' ? { statusCode: 480, reasonPhrase: 'Temporarily Unavailable' } : { statusCode: 603, reasonPhrase: 'Decline' },
  });
  const controls = new CallControls(slots, dispatch, log, { infoAlert: alert });
  const transfers = new TransferControls(controls);

  const settle = () => jest.advanceTimersByTimeAsync(0);
  /** Requests of one method the user agent sent inside a dialog (re-INVITEs carry a to-tag). */
  const sent = (method: string, callId?: string) =>
    server.received.filter((m) => m.method === method && (!callId || m.header('call-id') === callId));
  const reinvites = (callId?: string) => sent('INVITE', callId).filter((m) => /;tag=/.test(m.header('to') ?? ''));
  const finalsFor = (callId: string) =>
    server.received
      .filter((m) => m.statusCode !== null && m.statusCode >= 200 && m.header('call-id') === callId)
      .map((m) => m.statusCode)
      .filter((c, i, all) => all.indexOf(c) === i);

  /**
   * Answers the user agent: new INVITEs with 200 (or what `answerInvite` says), re-INVITEs with the next of
   * `reinviteAnswers` (200 once empty; null leaves one unanswered), REFERs with `referAnswer`.
   */
  const script = {
    answerInvite: (_req: ParsedSip): number | null => 200,
    reinviteAnswers: [] as Array<number | null>,
    referAnswer: 202 as number | null,
    infoAnswer: 200 as number | null,
    /** How long the far end takes to answer a BYE (a slow or congested far end). */
    byeAnswerDelayMs: 0,
  };
  server.onRequest = (req) => {
    const inDialog = /;tag=/.test(req.header('to') ?? '');
    if (req.method === 'INVITE' && !inDialog) {
      server.respond(req, 100);
      const code = script.answerInvite(req);
      if (code !== null) server.respond(req, code, { body: code === 200 ? req.body : undefined, toTag: `far-${req.header('call-id')}` });
    } else if (req.method === 'INVITE') {
      const code = script.reinviteAnswers.length ? script.reinviteAnswers.shift()! : 200;
      if (code !== null) server.respond(req, code, { body: code === 200 ? req.body.replace('a=sendonly', 'a=recvonly') : undefined });
    } else if (req.method === 'REFER') {
      if (script.referAnswer !== null) server.respond(req, script.referAnswer);
    } else if (req.method === 'INFO') {
      if (script.infoAnswer !== null) server.respond(req, script.infoAnswer);
    } else if (req.method === 'BYE' && script.byeAnswerDelayMs > 0) {
      setTimeout(() => server.respond(req, 200), script.byeAnswerDelayMs);
    } else if (req.method === 'BYE' || req.method === 'CANCEL' || req.method === 'NOTIFY') {
      server.respond(req, 200);
    }
  };

  /** Places an outgoing call the far end answers; answers its SIP.js session and Call-ID. */
  const placeCall = async (number = '3125550100') => {
    await engine!.makeCall(number);
    await settle();
    const session = slots.sessionRef.current!;
    const invite = sent('INVITE')
      .filter((m) => !/;tag=/.test(m.header('to') ?? ''))
      .at(-1)!;
    return { session, callId: invite.header('call-id')!, invite };
  };

  /** The far end's side of the dialog of an outgoing call, for requests it sends into it. */
  const farDialog = (invite: ParsedSip) => ({
    callId: invite.header('call-id')!,
    fromHeader: `${invite.header('to')};tag=far-${invite.header('call-id')}`,
    toHeader: invite.header('from')!,
  });

  /** An outgoing call to 3125550100, then Dana (2025550143) calling in and answered by hold-and-answer. */
  const holdAndAnswer = async () => {
    const first = await placeCall('3125550100');
    const second = server.invite({ fromUser: '2025550143', fromName: 'Dana' });
    await settle();
    await engine!.acceptPendingHoldActive();
    await settle();
    return { first, second };
  };

  return {
    server,
    ua,
    engine,
    controls,
    transfers,
    state,
    dispatch,
    alerts,
    events,
    slots,
    media,
    script,
    settle,
    sent,
    reinvites,
    finalsFor,
    placeCall,
    farDialog,
    holdAndAnswer,
  };
}

export type CallHarness = Awaited<ReturnType<typeof callHarness>>;
