// The chosen audio devices, published outside the component tree for the call audio and the
// registration.

let inputId: string | null = null;
let outputId: string | null = null;
const subscribers = new Set<() => void>();

export function setAudioPreferenceSnapshot(input: string | null | undefined, output: string | null | undefined): void {
  inputId = input ? input : null;
  outputId = output ? output : null;
  for (const cb of Array.from(subscribers)) {
    try {
      cb();
    } catch {
      // one failing subscriber must not starve the others
    }
  }
}

export const getPreferredInputDeviceId = (): string | null => inputId;
export const getPreferredOutputDeviceId = (): string | null => outputId;

export function subscribeAudioPreferences(callback: () => void): () => void {
  subscribers.add(callback);
  return () => {
    subscribers.delete(callback);
  };
}
