// The program's one view of the network: the network-information library's reports, joined with the web
// view's own `online` and `offline` events. The library follows only `navigator.connection` changes where
// that interface exists, and the desktop web view has it without reporting the network coming and going
// through it: without the window events, a return of the network went unnoticed until some other change.
import NetInfo, { type NetInfoState } from '@react-native-community/netinfo';

export type NetReport = Pick<NetInfoState, 'isConnected' | 'type' | 'details'>;

/** What the web view says while the library cannot be asked. */
function fromWindow(online: boolean): NetReport {
  return online
    ? ({ isConnected: true, type: 'other', details: { isConnectionExpensive: false } } as NetReport)
    : ({ isConnected: false, type: 'none', details: null } as NetReport);
}

/** The web view's own online flag; null where there is none (native builds). */
function webViewOnline(): boolean | null {
  return typeof navigator !== 'undefined' && typeof navigator.onLine === 'boolean' ? navigator.onLine : null;
}

/** The current state; never rejects (a failing library answers from the web view's own flag). */
export async function fetchNetState(): Promise<NetReport> {
  const online = webViewOnline();
  try {
    const s = await NetInfo.fetch();
    return online === null || s.isConnected === online ? s : fromWindow(online);
  } catch {
    return fromWindow(online !== false);
  }
}

/**
 * Calls the listener with every report: the library's, and one for each `online` and `offline` event of
 * the window (type 'other' online, 'none' offline, no address). Answers the unsubscribe function.
 */
export function onNetStateChange(listener: (s: NetReport) => void): () => void {
  const call = (s: NetReport) => {
    // The library hands out a cached state that can be older than the web view's own flag: the flag wins.
    const online = webViewOnline();
    const report = online === null || s.isConnected === online ? s : fromWindow(online);
    try {
      listener(report);
    } catch {
      // one listener's failure stays its own
    }
  };
  let off: () => void = () => undefined;
  try {
    const unsubscribe: unknown = NetInfo.addEventListener(call);
    if (typeof unsubscribe === 'function') off = unsubscribe as () => void;
  } catch {
    // no library: the window events still report
  }
  // The web view's event is the news itself; the library would only read the same flag back.
  const onWindowEvent = (e: Event) => call(fromWindow(e.type === 'online'));
  const w = typeof window !== 'undefined' && typeof window.addEventListener === 'function' ? window : null;
  w?.addEventListener('online', onWindowEvent);
  w?.addEventListener('offline', onWindowEvent);
  // a page that opens offline knows at once
  if (webViewOnline() === false) call(fromWindow(false));
  return () => {
    off();
    w?.removeEventListener('online', onWindowEvent);
    w?.removeEventListener('offline', onWindowEvent);
  };
}
