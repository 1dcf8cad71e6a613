// The front end's way into the desktop shell. Every path tests isDesktopShell first and loads
// the plug-in's script interface on first use; a failed shell call is swallowed.
import Constants from 'expo-constants';
import { useEffect, useState } from 'react';

import { isDesktopShell } from './platform';

export const loadCore = () => import('./bridge/core');
export const loadWindowApi = () => import('./bridge/window');
export const loadNotificationApi = () => import('./bridge/notification');
export const loadAppApi = () => import('./bridge/app');
export const loadStoreApi = () => import('./bridge/store');
export const loadUpdaterApi = () => import('./bridge/updater');
export const loadProcessApi = () => import('./bridge/process');

/** Invokes a shell command; rejects outside the shell or with the shell's error text. */
export async function invokeShell<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  if (!isDesktopShell()) throw new Error('not running in the desktop shell');
  const core = await loadCore();
  return core.invoke<T>(cmd, args);
}

/** Subscribes to a shell event; answers the unsubscribe function. */
export async function listenShell<T = unknown>(
  event: string,
  handler: (e: { event: string; id: number; payload: T }) => void,
): Promise<() => void> {
  if (!isDesktopShell()) throw new Error('not running in the desktop shell');
  const core = await loadCore();
  return core.listen<T>(event, handler);
}

export interface NotifyRequest {
  title: string;
  body: string;
  tag?: string;
  onClick?: () => void;
}

const browserNotifications = new Map<string, Notification>();

function documentHasFocus(): boolean {
  try {
    return typeof document !== 'undefined' && typeof document.hasFocus === 'function' && document.hasFocus();
  } catch {
    return false;
  }
}

async function shellPermissionGranted(): Promise<boolean> {
  const api = await loadNotificationApi();
  if ((await api.isPermissionGranted()) === true) return true;
  return (await api.requestPermission()) === 'granted';
}

async function notifyInShell(request: NotifyRequest): Promise<void> {
  if (documentHasFocus()) return;
  const api = await loadNotificationApi();
  if (!(await shellPermissionGranted())) return;
  await api.sendNotification({ title: request.title, body: request.body });
}

function notifyInBrowser(request: NotifyRequest): void {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  if (typeof document === 'undefined' || !document.hidden) return;
  const n = new Notification(request.title, { body: request.body, tag: request.tag, requireInteraction: true });
  n.onclick = (ev) => {
    ev.preventDefault();
    try {
      request.onClick?.();
    } catch {
      // the caller's click handler must not break the notification
    }
    n.close();
  };
  if (request.tag) browserNotifications.set(request.tag, n);
}

/** Shows a system notification while the user is not looking at the window. Never fails. */
export function notify(request: NotifyRequest): void {
  if (isDesktopShell()) {
    void notifyInShell(request).catch(() => undefined);
    return;
  }
  try {
    notifyInBrowser(request);
  } catch {
    // notifications are best effort
  }
}

/** Safari on an iPhone, iPad or iPod outside an installed app: no notifications there. */
export function isIosSafariTab(): boolean {
  const ua = typeof navigator === 'undefined' ? '' : navigator.userAgent || '';
  if (!/iphone|ipad|ipod/i.test(ua) || !/safari/i.test(ua) || /CriOS|FxiOS|EdgiOS|OPiOS/.test(ua)) return false;
  const standalone =
    typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia('(display-mode: standalone)').matches;
  return !standalone && (navigator as unknown as { standalone?: boolean }).standalone !== true;
}

export async function requestPermission(): Promise<NotificationPermission | 'granted' | 'denied'> {
  if (isDesktopShell()) {
    try {
      return (await shellPermissionGranted()) ? 'granted' : 'denied';
    } catch {
      return 'denied';
    }
  }
  if (typeof Notification === 'undefined') return 'denied';
  if (isIosSafariTab()) return 'denied';
  if (Notification.permission === 'granted' || Notification.permission === 'denied') return Notification.permission;
  try {
    return await Notification.requestPermission();
  } catch {
    return 'denied';
  }
}

export function closeNotification(tag: string): void {
  if (isDesktopShell()) return;
  const n = browserNotifications.get(tag);
  if (!n) return;
  try {
    n.close();
  } catch {
    // already gone
  }
  browserNotifications.delete(tag);
}

/** Show, un-minimise and focus the main window, in that order; failures end the sequence silently. */
export async function focusMainWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const w = await loadWindowApi();
    await w.show();
    await w.unminimize();
    await w.setFocus();
  } catch {
    // the window may be gone or the command not admitted
  }
}

export async function minimizeMainWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await (await loadWindowApi()).minimize();
  } catch {
    // swallowed
  }
}

/** Closing only hides the window; the shell turns the close into a hide. */
export async function closeMainWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await (await loadWindowApi()).close();
  } catch {
    // swallowed
  }
}

export function getFrontEndVersion(): string {
  const v = Constants.expoConfig?.version;
  return typeof v === 'string' && v ? v : '0.0.0';
}

export function useAppVersion(): string {
  const [version, setVersion] = useState(getFrontEndVersion);
  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    loadAppApi()
      .then((api) => api.getVersion())
      .then((v) => {
        if (mounted && typeof v === 'string' && v.length > 0) setVersion(v);
      })
      .catch(() => undefined);
    return () => {
      mounted = false;
    };
  }, []);
  return version;
}
