// The web view's WebRTC objects in one place, so the session-description factory and tests share them.
export const registerGlobals = (): void => undefined;

const g = globalThis as unknown as Record<string, unknown>;
export const RTCPeerConnection = g.RTCPeerConnection as typeof globalThis.RTCPeerConnection;
export const RTCSessionDescription = g.RTCSessionDescription as typeof globalThis.RTCSessionDescription;
export const RTCIceCandidate = g.RTCIceCandidate as typeof globalThis.RTCIceCandidate;
export const MediaStream = g.MediaStream as typeof globalThis.MediaStream;
export const MediaStreamTrack = g.MediaStreamTrack as typeof globalThis.MediaStreamTrack;
export function mediaDevices(): MediaDevices {
  const devices = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  if (!devices) throw Object.assign(new Error('No media devices in this web view'), { name: 'NotFoundError' });
  return devices;
}
