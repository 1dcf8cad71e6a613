// The session-description factory every call uses: SIP.js's web handler with our own microphone
// rule, an offer or answer that leaves as soon as the candidates it needs are gathered, the DTLS
// end a first answer takes and a far end's answer is read with, and a handler made ready while a number is
// dialled or a call rings.
import type { UserAgent } from 'sip.js';
import type { Logger } from 'sip.js/lib/core';
import { Web } from 'sip.js';

import { answerAsDtlsServer, answerWithDtlsRole } from './dtlsRole';
import { answerWithinOffer } from './sdpDirection';
import { getPreferredInputDeviceId } from '../frame';
import { gatheredEnough, type GatheredCandidate, ufragOf, wantsRelay } from './iceGathering';
import { SESSION_GONE_BEFORE_MEDIA } from '../mediaFailures';
import { installNativeDtmfSender } from './nativeDtmf';
import { mediaDevices, registerGlobals } from './webrtc';

let globalsInstalled = false;

export class SessionGoneBeforeMediaError extends Error {
  constructor() {
    super('The connection dropped before the call could start.');
    this.name = SESSION_GONE_BEFORE_MEDIA;
  }
}

export const mediaStreamFactory: Web.MediaStreamFactory = async (constraints, sdh) => {
  if (!constraints.audio && !constraints.video) return new MediaStream();
  const preferred = getPreferredInputDeviceId();
  let stream: MediaStream;
  if (preferred && constraints.audio) {
    try {
      stream = await mediaDevices().getUserMedia({ ...constraints, audio: { deviceId: { exact: preferred } } });
    } catch {
      stream = await mediaDevices().getUserMedia(constraints);
    }
  } else {
    stream = await mediaDevices().getUserMedia(constraints);
  }
  if (!(sdh as unknown as { peerConnection?: RTCPeerConnection }).peerConnection) {
    stream.getTracks().forEach((t) => t.stop());
    throw new SessionGoneBeforeMediaError();
  }
  return stream;
};

// SIP.js's bound on any one wait for gathering, kept for networks where TURN never answers.
const ICE_GATHERING_TIMEOUT_MS = 5000;

// The browser reports gathering complete only after its TCP candidates, about 50 ms after the relay
// ones; the wait ends at the first relay candidate of the current generation instead (iceGathering.ts).
export class EarlyGatheringHandler extends Web.SessionDescriptionHandler {
  private readonly gathered: GatheredCandidate[] = [];
  private readonly relayWanted: boolean;

  private closedNow: () => void = () => undefined;
  private readonly closed = new Promise<never>((_, reject) => {
    this.closedNow = () => reject(new Error('Peer connection closed.'));
  });

  constructor(logger: Logger, factory: Web.MediaStreamFactory, configuration: Web.SessionDescriptionHandlerConfiguration) {
    super(logger, factory, configuration);
    this.closed.catch(() => undefined);
    this.relayWanted = wantsRelay(configuration.peerConnectionConfiguration?.iceServers);
    this.peerConnection?.addEventListener('icecandidate', (event) => {
      if (!event.candidate) return;
      this.gathered.push({ type: event.candidate.type ?? null, ufrag: event.candidate.usernameFragment ?? null });
      if (this.gatheredEnough()) this.iceGatheringComplete();
    });
  }

  private gatheredEnough(): boolean {
    return gatheredEnough(this.gathered, ufragOf(this.peerConnection?.localDescription?.sdp), this.relayWanted);
  }

  // A first answer takes the DTLS server end where the offer leaves it to us (dtlsRole.ts).
  protected async createLocalOfferOrAnswer(options?: Web.SessionDescriptionHandlerOptions): Promise<RTCSessionDescriptionInit> {
    const first = !this.peerConnection?.currentLocalDescription;
    const d = await super.createLocalOfferOrAnswer(options);
    if (!first || d.type !== 'answer') return d;
    return { type: d.type, sdp: answerAsDtlsServer(this.peerConnection?.remoteDescription?.sdp ?? '', d.sdp ?? '') };
  }

  // A far end's answer that leaves the DTLS role open (baresip answering an ICE restart) would fail the
  // re-INVITE and end the call: it is read as the role the far end has (dtlsRole.ts). Nor does the call's
  // kept hold or resume rewrite make it claim a direction our offer did not allow (sdpDirection.ts).
  protected setRemoteSessionDescription(d: RTCSessionDescriptionInit): Promise<void> {
    const pc = this.peerConnection;
    if (pc?.signalingState !== 'have-local-offer' || !d.sdp) return super.setRemoteSessionDescription(d);
    const sdp = answerWithDtlsRole(d.sdp, { localSdp: pc.currentLocalDescription?.sdp, remoteSdp: pc.currentRemoteDescription?.sdp });
    return super.setRemoteSessionDescription({ ...d, sdp: answerWithinOffer(sdp, pc.pendingLocalDescription?.sdp) });
  }

  // Answering sets the transceiver's direction to the answer's, and SIP.js then offers from it: after an
  // inactive answer (the far end re-offered while the call was held here) every later offer, the resume's
  // too, was recvonly and the user was never heard again. Our offers are sendrecv; hold is the rewrite's.
  protected updateDirection(options?: Web.SessionDescriptionHandlerOptions): Promise<void> {
    const pc = this.peerConnection;
    if (pc?.signalingState !== 'stable' || options?.hold) return super.updateDirection(options);
    for (const t of pc.getTransceivers()) {
      if (t.direction !== 'stopped' && t.currentDirection !== 'stopped' && t.direction !== 'sendrecv') t.direction = 'sendrecv';
    }
    return Promise.resolve();
  }

  // The far end's offer as it came, before the call's kept rewrites read it: our answer must fit that one.
  private offerAsSent: string | null = null;

  // Our answer never claims a direction the far end's offer did not allow, whatever the kept resume
  // rewrite made of that offer here (the far end would refuse it and end the call).
  protected setLocalSessionDescription(d: RTCSessionDescriptionInit): Promise<void> {
    if (d.type !== 'answer' || !d.sdp) return super.setLocalSessionDescription(d);
    return super.setLocalSessionDescription({ type: d.type, sdp: answerWithinOffer(d.sdp, this.offerAsSent) });
  }

  // The first answer is made while the microphone opens (setDescription, getDescription below).
  private micOpening: Promise<void> | null = null;

  /** True for the call's first remote offer, before any microphone was asked for. */
  private isFirstOffer(): boolean {
    const pc = this.peerConnection;
    return (
      !!pc &&
      pc.signalingState === 'stable' &&
      !pc.currentRemoteDescription &&
      !pc.currentLocalDescription &&
      this.localMediaStream.getTracks().length === 0
    );
  }

  // Answering a first offer, the microphone (asked for on the press, about 50 ms to open) no longer
  // holds the offer, the answer and the gathering behind it: they run while it opens, the track goes
  // onto the answer's sender once given, and the answer leaves only then. A microphone that fails
  // fails the answer with its own error, as before.
  setDescription(
    sdp: string,
    options?: Web.SessionDescriptionHandlerOptions,
    modifiers?: Array<(d: RTCSessionDescriptionInit) => Promise<RTCSessionDescriptionInit>>,
  ): Promise<void> {
    return this.untilClosed(this.setDescriptionNow(sdp, options, modifiers));
  }

  private setDescriptionNow(
    sdp: string,
    options?: Web.SessionDescriptionHandlerOptions,
    modifiers?: Array<(d: RTCSessionDescriptionInit) => Promise<RTCSessionDescriptionInit>>,
  ): Promise<void> {
    if (this.peerConnection?.signalingState !== 'have-local-offer') this.offerAsSent = sdp;
    if (!this.isFirstOffer()) return super.setDescription(sdp, options, modifiers);
    const mic = this.getLocalMediaStream(options);
    mic.catch(() => undefined);
    this.micOpening = mic;
    return this.applyModifiers({ sdp, type: 'offer' }, modifiers)
      .then((d) => this.setRemoteSessionDescription(d))
      .then(() => this.prepareAnswerSender())
      .catch(async (error: unknown) => {
        this.micOpening = null;
        await mic;
        throw error;
      });
  }

  getDescription(
    options?: Web.SessionDescriptionHandlerOptions,
    modifiers?: Array<(d: RTCSessionDescriptionInit) => Promise<RTCSessionDescriptionInit>>,
  ): Promise<{ body: string; contentType: string }> {
    return this.untilClosed(this.getDescriptionNow(options, modifiers));
  }

  private getDescriptionNow(
    options?: Web.SessionDescriptionHandlerOptions,
    modifiers?: Array<(d: RTCSessionDescriptionInit) => Promise<RTCSessionDescriptionInit>>,
  ): Promise<{ body: string; contentType: string }> {
    const mic = this.micOpening;
    if (!mic) return super.getDescription(options, modifiers);
    this.micOpening = null;
    // A refused microphone fails the answer at once, with its error before any of the answer's.
    const answer = super.getDescription(options, modifiers);
    answer.catch(() => undefined);
    return mic.then(() => answer);
  }

  private untilClosed<T>(work: Promise<T>): Promise<T> {
    work.catch(() => undefined);
    return Promise.race([work, this.closed]);
  }

  // The offer's first audio transceiver, which the microphone's track goes onto, names the call's
  // local stream, so the answer carries the stream id it would have with the track already on.
  private prepareAnswerSender(): void {
    this.trackLessAudioTransceiver()?.sender.setStreams?.(this.localMediaStream);
  }

  private trackLessAudioTransceiver(): RTCRtpTransceiver | undefined {
    return this.peerConnection
      ?.getTransceivers()
      .find((t) => t.receiver.track?.kind === 'audio' && !t.sender.track && t.direction !== 'stopped' && t.currentDirection !== 'stopped');
  }

  // The microphone goes onto the sender the remote offer made track-less: once the answer is set, an
  // added track would need a transceiver and a negotiation of its own.
  protected setLocalMediaStream(stream: MediaStream): Promise<void> {
    const track = stream.getAudioTracks()[0];
    const open = this.trackLessAudioTransceiver();
    if (!track || !open || stream.getVideoTracks().length > 0) return super.setLocalMediaStream(stream);
    return open.sender.replaceTrack(track).then(() => {
      this.localMediaStream.addTrack(track);
      if (typeof MediaStreamTrackEvent === 'function')
        this.localMediaStream.dispatchEvent(new MediaStreamTrackEvent('addtrack', { track }));
    });
  }

  protected waitForIceGatheringComplete(restart = false, timeout = 0): Promise<void> {
    // The local description is already set here, so an ICE restart's new generation counts alone.
    if (this.peerConnection && this.gatheredEnough()) return Promise.resolve();
    return super.waitForIceGatheringComplete(restart, timeout);
  }

  // The browser never settles an operation of a connection closed under it, and SIP.js waits for
  // candidates until its gathering limit: the offer or answer of a call ended while it was being made
  // would stay pending, and with it the user's Answer press. It fails as closed instead.
  close(): void {
    super.close();
    this.closedNow();
  }
}

function handlerConfiguration(options?: Web.SessionDescriptionHandlerFactoryOptions): Web.SessionDescriptionHandlerConfiguration {
  return {
    iceGatheringTimeout: options?.iceGatheringTimeout ?? ICE_GATHERING_TIMEOUT_MS,
    peerConnectionConfiguration: { ...Web.defaultPeerConnectionConfiguration(), ...options?.peerConnectionConfiguration },
  };
}

function newHandler(ua: UserAgent, configuration: Web.SessionDescriptionHandlerConfiguration): EarlyGatheringHandler {
  return new EarlyGatheringHandler(ua.getLogger('sip.SessionDescriptionHandler'), mediaStreamFactory, configuration);
}

// A handler made before the call that takes it: its connection gathers from its pool while the
// number is dialled or the call rings, so the offer or answer need not wait for the relay candidate
// after the press. It lives a short while only: candidates gathered long ago may belong to a network
// the machine has since left, and an unused relay allocation should not stay open on the server.
export const PREPARED_LIFETIME_MS = 20000;

interface PreparedHandler {
  ua: UserAgent;
  // The configuration it was made with (ICE servers and their credentials); a call made after a
  // credential refresh gets a handler of its own.
  key: string;
  handler: EarlyGatheringHandler;
  timer: ReturnType<typeof setTimeout>;
}

let prepared: PreparedHandler | null = null;

const usable = (h: EarlyGatheringHandler): boolean => !!h.peerConnection && h.peerConnection.signalingState !== 'closed';

/** Makes a handler ready for the line's next call, unless one made for it still stands. */
export function prepareCallMedia(ua: UserAgent | null | undefined): void {
  if (!ua) return;
  const options = ua.configuration?.sessionDescriptionHandlerFactoryOptions as Web.SessionDescriptionHandlerFactoryOptions | undefined;
  const configuration = handlerConfiguration(options);
  const key = JSON.stringify(configuration);
  if (prepared && prepared.ua === ua && prepared.key === key && usable(prepared.handler)) return;
  discardPreparedCallMedia();
  let handler: EarlyGatheringHandler;
  try {
    handler = newHandler(ua, configuration);
  } catch {
    // Only a head start: the call makes its own handler, and reports what fails there.
    return;
  }
  prepared = { ua, key, handler, timer: setTimeout(discardPreparedCallMedia, PREPARED_LIFETIME_MS) };
}

/** Closes the handler made ahead, if one stands (its line stopped, or it was not taken in time). */
export function discardPreparedCallMedia(): void {
  const p = prepared;
  if (!p) return;
  prepared = null;
  clearTimeout(p.timer);
  p.handler.close();
}

function takePrepared(ua: UserAgent, key: string): EarlyGatheringHandler | null {
  const p = prepared;
  if (!p) return null;
  if (p.ua !== ua || p.key !== key || !usable(p.handler)) {
    discardPreparedCallMedia();
    return null;
  }
  prepared = null;
  clearTimeout(p.timer);
  return p.handler;
}

export function buildSdpFactory(): Web.SessionDescriptionHandlerFactory {
  if (!globalsInstalled) {
    globalsInstalled = true;
    registerGlobals();
    installNativeDtmfSender();
  }
  return (session, options?: Web.SessionDescriptionHandlerFactoryOptions) => {
    const configuration = handlerConfiguration(options);
    return takePrepared(session.userAgent, JSON.stringify(configuration)) ?? newHandler(session.userAgent, configuration);
  };
}
