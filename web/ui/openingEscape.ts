// Escape for a modal while it is still coming up. React Native Web's modal answers Escape (its back
// request) only once its opening animation has ended and it has made itself the active modal; a press
// before that was lost, and the sheet stayed open over every screen. A loaded machine ends that
// animation late, so the window is not only the animation's 250 ms.
import { useEffect, useRef } from 'react';
import { Platform } from 'react-native';

/** While `opening`, Escape calls `onClose`; the modal's own handling takes over once it is active. */
export function useOpeningEscape(opening: boolean, onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    if (!opening || Platform.OS !== 'web' || typeof document === 'undefined') return undefined;
    // the key's release on the document, as the modal listens: a dialog drawn over the sheet swallows
    // the release of the Escape it answered, so that press does not close the sheet too
    const onKeyUp = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) latest.current();
    };
    document.addEventListener('keyup', onKeyUp);
    return () => document.removeEventListener('keyup', onKeyUp);
  }, [opening]);
}
