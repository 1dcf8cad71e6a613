// Voicemail. The voicemail screen comes with its own module; until then nothing of its own.
export default function VoicemailPlaceholder() {
  return null;
}
