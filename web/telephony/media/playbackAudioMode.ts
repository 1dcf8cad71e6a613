// The audio library's playback mode, and the iOS rule around a call: while a call holds the iOS audio
// session in its own mode, a player's mode is only remembered, and it is set once the call lets go. Nothing
// of the rule runs on the desktop, where the platform is never 'ios'.
type AudioMode = Record<string, unknown>;

const IOS_CALL_AUDIO_MODE: AudioMode = {
  allowsRecordingIOS: true,
  playsInSilentModeIOS: true,
  interruptionModeIOS: 0,
  staysActiveInBackground: true,
  shouldDuckAndroid: false,
  playThroughEarpieceAndroid: false,
};
// Set when the call lets go and no player asked for a mode meanwhile.
const IOS_AFTER_CALL_AUDIO_MODE: AudioMode = { playsInSilentModeIOS: true, staysActiveInBackground: false, shouldDuckAndroid: true };

let iosCallAudioHeld = false;
let rememberedMode: AudioMode | null = null;

export const shouldApplyExpoAudioMode = (platform: string) => platform !== 'android';

async function applyMode(mode: AudioMode): Promise<void> {
  try {
    const { Audio } = await import('expo-av');
    await Audio.setAudioModeAsync(mode as never);
  } catch {
    // the web view has no audio session to configure
  }
}

/** Sets the audio library's playback mode (key tones, voicemail and recording players). */
export async function setPlaybackAudioMode(mode: AudioMode, platform: string = 'web'): Promise<void> {
  if (!shouldApplyExpoAudioMode(platform)) return;
  if (platform === 'ios' && iosCallAudioHeld) {
    rememberedMode = mode;
    return;
  }
  await applyMode(mode);
}

/** A call takes the iOS audio session: recording, heard in silent mode and in the background. */
export function enterIOSCallAudioMode(platform: string = 'web'): Promise<void> {
  if (platform !== 'ios') return Promise.resolve();
  iosCallAudioHeld = true;
  return applyMode(IOS_CALL_AUDIO_MODE);
}

/** The call lets go of the iOS audio session: the mode a player asked for meanwhile, or the default one. */
export function exitIOSCallAudioMode(): Promise<void> {
  if (!iosCallAudioHeld) return Promise.resolve();
  iosCallAudioHeld = false;
  const mode = rememberedMode ?? IOS_AFTER_CALL_AUDIO_MODE;
  rememberedMode = null;
  return applyMode(mode);
}

export const isIOSCallAudioHeld = () => iosCallAudioHeld;
