// The audio mode the voicemail and recording players ask for before they play: heard even in the
// phone's silent mode, with no recording. The desktop web view has no audio session to set; the
// request is made all the same, as on every platform.
export const PLAYBACK_AUDIO_MODE = { playsInSilentModeIOS: true, allowsRecordingIOS: false } as const;
