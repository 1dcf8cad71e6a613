// A ringing call comes before any open dialog: the dialog is answered with its safe button
// (cancel, or OK) so the call's screen and its Answer are never covered.
import { useEffect } from 'react';

import { dismissOpenDialog } from '../ui/alerts';

export function useCallComesFirst(ringing: boolean): void {
  useEffect(() => {
    if (ringing) dismissOpenDialog();
  }, [ringing]);
}
