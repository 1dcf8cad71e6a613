// The update strip under the title bar: checks at mount, every half hour and when the window gains
// focus or the network comes back; counts down 15 s and restarts into a downloaded version, but
// never while a call is up. Shows nothing outside the shell.
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';

import { applyDownloadedUpdate, checkAndDownloadUpdate, CHECK_INTERVAL_MS, COUNTDOWN_SECONDS } from '../desktop/autoUpdate';
import { isDesktopShell } from '../desktop/platform';
import { buildConfig } from '../src/config/buildConfig';
import { useSipSelector } from '../telephony';
import { useColors } from '../ui/ThemeProvider';

type Phase = 'idle' | 'failed' | 'awaiting-restart';

export function bannerText(version: string, phase: Phase, seconds: number | null): string | null {
  if (phase === 'awaiting-restart') return `Orvik v${version} is installed — restart the app to finish updating.`;
  if (phase === 'failed') {
    return `Update to v${version} failed — Orvik is still running the current version. It will try again the next time an update is available; if it keeps failing, download the latest from ${buildConfig.publicWebOrigin}.`;
  }
  return seconds === null ? null : `Updating Orvik to v${version} — restarting in ${seconds}s…`;
}

export function DesktopAutoUpdate() {
  const inShell = isDesktopShell();
  // Only whether a call is up: its progress from ringing to talking changes nothing here.
  const inCall = useSipSelector((s) => s.callState !== 'idle');
  const c = useColors();
  const [version, setVersion] = useState<string | null>(null);
  const [seconds, setSeconds] = useState<number | null>(null);
  const [phase, setPhase] = useState<Phase>('idle');
  const checking = useRef(false);
  const applying = useRef(false);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const mounted = useRef(true);

  const stopCountdown = useCallback(() => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
  }, []);

  const apply = useCallback(async () => {
    if (applying.current) return;
    applying.current = true;
    let outcome: Awaited<ReturnType<typeof applyDownloadedUpdate>>;
    try {
      outcome = await applyDownloadedUpdate();
    } catch {
      outcome = 'failed';
    }
    applying.current = false;
    if (mounted.current && outcome !== 'relaunching') setPhase(outcome);
  }, []);

  const check = useCallback(async () => {
    if (checking.current || applying.current) return;
    checking.current = true;
    try {
      const result = await checkAndDownloadUpdate();
      if (result.status === 'update' && mounted.current) {
        setVersion(result.version);
        setPhase((p) => (p === 'failed' ? 'idle' : p));
      }
    } finally {
      checking.current = false;
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    if (!inShell) return undefined;
    void check();
    const interval = setInterval(() => void check(), CHECK_INTERVAL_MS);
    const onEvent = () => void check();
    window.addEventListener('focus', onEvent);
    window.addEventListener('online', onEvent);
    return () => {
      mounted.current = false;
      clearInterval(interval);
      window.removeEventListener('focus', onEvent);
      window.removeEventListener('online', onEvent);
    };
  }, [inShell, check]);

  // The countdown runs only while a version waits, nothing failed and no call is up; a call that
  // starts stops it, and it starts again from the top once the call is over.
  useEffect(() => {
    stopCountdown();
    if (!version || phase !== 'idle' || inCall) {
      setSeconds(null);
      return undefined;
    }
    let left = COUNTDOWN_SECONDS;
    setSeconds(left);
    timer.current = setInterval(() => {
      left -= 1;
      setSeconds(left);
      if (left <= 0) {
        stopCountdown();
        void apply();
      }
    }, 1000);
    return stopCountdown;
  }, [version, phase, inCall, apply, stopCountdown]);

  const restartNow = () => {
    // Offered only while the countdown runs, which never happens during a call.
    if (inCall) return;
    stopCountdown();
    setSeconds(0);
    void apply();
  };
  const dismiss = () => {
    setPhase('idle');
    setVersion(null);
    setSeconds(null);
  };

  if (!inShell || !version) return null;
  const text = bannerText(version, phase, seconds);
  if (!text) return null;
  const button =
    phase === 'failed'
      ? { label: 'Dismiss', a11y: 'Dismiss update failure', onPress: dismiss }
      : phase === 'idle'
        ? { label: 'Restart now', a11y: 'Restart now', onPress: restartNow }
        : null;
  return (
    <View style={[styles.strip, { backgroundColor: c.brand.coral }]} testID="desktop-update-banner" aria-live="polite">
      <Text style={[styles.text, { color: c.brand.onCoral }]}>{text}</Text>
      {button ? (
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={button.a11y}
          onPress={button.onPress}
          style={[styles.button, { backgroundColor: c.brand.onCoral }]}
          testID="desktop-update-button"
        >
          <Text style={[styles.buttonLabel, { color: c.brand.coral }]}>{button.label}</Text>
        </Pressable>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  strip: { flexDirection: 'row', alignItems: 'center', paddingVertical: 8, paddingHorizontal: 14 },
  text: { flexShrink: 1, fontSize: 13, fontWeight: '600' },
  button: { marginLeft: 12, borderRadius: 999, paddingVertical: 4, paddingHorizontal: 12 },
  buttonLabel: { fontSize: 12, fontWeight: '700' },
});
