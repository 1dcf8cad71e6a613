// What the call engine's tests put in place of the front end's frame: alerts as mocks, a
// desktop shell, and no preferred audio devices.
export function callFrameStandIn() {
  return {
    infoAlert: jest.fn(),
    confirmAlert: jest.fn(),
    openAppSettings: jest.fn(),
    isDesktopShell: () => true,
    isDesktopClass: () => true,
    getPreferredInputDeviceId: () => null,
    getPreferredOutputDeviceId: () => null,
    subscribeAudioPreferences: () => () => undefined,
  };
}
