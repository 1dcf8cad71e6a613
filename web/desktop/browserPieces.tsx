// Pieces that only a browser tab shows (each renders nothing inside the shell): the pop-out
// button, the install button and the iOS add-to-home nudge.
import React, { useEffect, useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';

import { isDesktopShell, isPWA } from './platform';

export function popOutFeatures(availWidth: number | undefined): string {
  const width = 420;
  const screenWidth = availWidth && availWidth > 0 ? availWidth : 1280;
  const left = Math.max(0, screenWidth - width - 24);
  return `popup=yes,width=${width},height=900,top=64,left=${left}`;
}

/** Whether this page offers the pop-out: a browser tab that is neither an installed app nor a pop-up. */
export function popOutOffered(): boolean {
  return !(isDesktopShell() || typeof window === 'undefined' || isPWA() || window.opener);
}

export function PopOutButton() {
  if (!popOutOffered()) return null;
  const popOut = () => {
    try {
      window.open(window.location.href, 'orvik-popout', popOutFeatures(window.screen?.availWidth));
    } catch {
      // pop-ups blocked
    }
  };
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel="Pop Orvik out into a small window"
      onPress={popOut}
      style={({ pressed }) => [styles.popOut, pressed ? { borderColor: '#525252', backgroundColor: '#1f1f1f' } : null]}
    >
      <Text style={styles.popOutText}>Pop out ↗</Text>
    </Pressable>
  );
}

type InstallPrompt = Event & { prompt: () => Promise<void> };

const TOOLTIP_KEY = 'orvik:install-tooltip-shown';
const KEYFRAMES_ID = 'orvik-install-keyframes';

function ensureKeyframes(): void {
  if (typeof document === 'undefined' || document.getElementById(KEYFRAMES_ID)) return;
  const style = document.createElement('style');
  style.id = KEYFRAMES_ID;
  style.textContent =
    '@keyframes orvik-install-glow{0%,100%{box-shadow:0 0 0 0 rgba(37,99,235,0)}50%{box-shadow:0 0 0 6px rgba(37,99,235,.45)}}' +
    '@keyframes orvik-install-fade{from{opacity:0}to{opacity:1}}';
  document.head.appendChild(style);
}

export function InstallPwaButton() {
  const [prompt, setPrompt] = useState<InstallPrompt | null>(null);
  const [tip, setTip] = useState(false);
  const [hint, setHint] = useState(false);
  const shell = isDesktopShell();

  useEffect(() => {
    if (shell || typeof window === 'undefined') return;
    ensureKeyframes();
    const onPrompt = (e: Event) => {
      e.preventDefault();
      setPrompt(e as InstallPrompt);
    };
    const onInstalled = () => setPrompt(null);
    window.addEventListener('beforeinstallprompt', onPrompt);
    window.addEventListener('appinstalled', onInstalled);
    const timers: ReturnType<typeof setTimeout>[] = [];
    if (window.opener && !isPWA()) {
      timers.push(setTimeout(() => setHint(true), 1500));
      timers.push(setTimeout(() => setHint(false), 1500 + 8000));
    }
    return () => {
      window.removeEventListener('beforeinstallprompt', onPrompt);
      window.removeEventListener('appinstalled', onInstalled);
      timers.forEach(clearTimeout);
    };
  }, [shell]);

  useEffect(() => {
    if (!prompt) return;
    try {
      if (sessionStorage.getItem(TOOLTIP_KEY) === '1') return;
      sessionStorage.setItem(TOOLTIP_KEY, '1');
    } catch {
      return;
    }
    setTip(true);
    const t = setTimeout(() => setTip(false), 6000);
    return () => clearTimeout(t);
  }, [prompt]);

  if (shell) return null;
  return (
    <View>
      {prompt ? (
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Install Orvik as an app"
          onPress={async () => {
            try {
              await prompt.prompt();
            } catch {
              // dismissed
            }
            setPrompt(null);
          }}
          style={({ pressed }) => [
            styles.install,
            { backgroundColor: pressed ? '#1e40af' : '#2563eb' },
            tip ? ({ animationName: 'orvik-install-glow', animationDuration: '1.6s', animationIterationCount: 3 } as object) : null,
          ]}
        >
          <Text style={styles.installText}>Install Orvik</Text>
        </Pressable>
      ) : null}
      {prompt && tip ? <Text style={styles.tip}>Click to install — runs in its own window.</Text> : null}
      {hint ? (
        <View style={styles.hint}>
          <Text style={styles.tip}>↑ Click ⊕ in the address bar to install</Text>
          <Pressable accessibilityRole="button" accessibilityLabel="Dismiss install hint" onPress={() => setHint(false)}>
            <Text style={styles.tip}>×</Text>
          </Pressable>
        </View>
      ) : null}
    </View>
  );
}

const A2HS_KEY = 'orvik:a2hs:dismissed';

function isIosSafariTab(): boolean {
  const ua = typeof navigator === 'undefined' ? '' : navigator.userAgent || '';
  return /iphone|ipad|ipod/i.test(ua) && /Safari/.test(ua) && !/CriOS|FxiOS|EdgiOS|OPiOS/.test(ua) && !isPWA();
}

export function IosAddToHomeNudge() {
  const [shown, setShown] = useState(false);
  const eligible = !isDesktopShell() && isIosSafariTab();
  useEffect(() => {
    if (!eligible) return;
    try {
      if (localStorage.getItem(A2HS_KEY) === '1') return;
    } catch {
      return;
    }
    const t = setTimeout(() => setShown(true), 1500);
    return () => clearTimeout(t);
  }, [eligible]);
  if (!eligible || !shown) return null;
  return (
    <View style={styles.nudge}>
      <View style={{ flex: 1 }}>
        <Text style={styles.nudgeTitle}>Install Orvik on your iPhone</Text>
        <Text style={styles.nudgeText}>
          Tap the Share icon below, then choose <Text style={{ color: '#ffffff' }}>Add to Home Screen</Text>. Orvik will get its own icon,
          stay signed in, and ring you on incoming calls.
        </Text>
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Dismiss"
        onPress={() => {
          try {
            localStorage.setItem(A2HS_KEY, '1');
          } catch {
            // ignored
          }
          setShown(false);
        }}
      >
        <Text style={styles.nudgeText}>×</Text>
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  popOut: { borderWidth: 1, borderColor: '#404040', borderRadius: 6, paddingHorizontal: 10, paddingVertical: 6 },
  popOutText: { color: '#d4d4d4', fontSize: 13 },
  install: { borderRadius: 6, paddingHorizontal: 10, paddingVertical: 6 },
  installText: { color: '#ffffff', fontSize: 13, fontWeight: '600' },
  tip: { color: '#a3a3a3', fontSize: 12 },
  hint: { flexDirection: 'row', gap: 8, alignItems: 'center' },
  nudge: {
    position: 'absolute',
    left: 12,
    right: 12,
    bottom: 16,
    backgroundColor: '#171717',
    borderColor: '#262626',
    borderWidth: 1,
    borderRadius: 12,
    padding: 14,
    flexDirection: 'row',
    gap: 8,
  },
  nudgeTitle: { color: '#ffffff', fontSize: 15, fontWeight: '600', marginBottom: 4 },
  nudgeText: { color: '#a3a3a3', fontSize: 13 },
});
