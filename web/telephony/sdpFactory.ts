// The session-description factory every call uses: SIP.js's web handler with our own microphone
// rule, an offer or answer that leaves as soon as the candidates it needs are gathered, and the
// DTLS end a first answer takes.
import type { Logger } from 'sip.js/lib/core';
import { Web } from 'sip.js';

import { answerAsDtlsServer } from './dtlsRole';
import { getPreferredInputDeviceId } from './frame';
import { gatheredEnough, type GatheredCandidate, ufragOf, wantsRelay } from './iceGathering';
import { SESSION_GONE_BEFORE_MEDIA } from './sipErrors';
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

  constructor(logger: Logger, factory: Web.MediaStreamFactory, configuration: Web.SessionDescriptionHandlerConfiguration) {
    super(logger, factory, configuration);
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

  protected waitForIceGatheringComplete(restart = false, timeout = 0): Promise<void> {
    // The local description is already set here, so an ICE restart's new generation counts alone.
    if (this.peerConnection && this.gatheredEnough()) return Promise.resolve();
    return super.waitForIceGatheringComplete(restart, timeout);
  }
}

export function buildSdpFactory(): Web.SessionDescriptionHandlerFactory {
  if (!globalsInstalled) {
    globalsInstalled = true;
    registerGlobals();
  }
  return (session, options?: Web.SessionDescriptionHandlerFactoryOptions) =>
    new EarlyGatheringHandler(session.userAgent.getLogger('sip.SessionDescriptionHandler'), mediaStreamFactory, {
      iceGatheringTimeout: options?.iceGatheringTimeout ?? ICE_GATHERING_TIMEOUT_MS,
      peerConnectionConfiguration: { ...Web.defaultPeerConnectionConfiguration(), ...options?.peerConnectionConfiguration },
    });
}
