// The session-description factory every call uses: SIP.js's default handler with our own microphone rule.
import { Web } from 'sip.js';

import { getPreferredInputDeviceId } from './frame';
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

export function buildSdpFactory() {
  if (!globalsInstalled) {
    globalsInstalled = true;
    registerGlobals();
  }
  return Web.defaultSessionDescriptionHandlerFactory(mediaStreamFactory);
}
