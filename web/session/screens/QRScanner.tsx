// The full-screen camera view that reads a provisioning code from Quorvel's QR. The sign-in screen of
// this build never opens it (no scan button); the desktop shell has no camera for it, so it says so
// and offers to go back.
import React, { useEffect, useState } from 'react';
import { StyleSheet, View } from 'react-native';

import { openAppSettings } from '../../ui/hooks';
import { Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';
import { userFacingErrorMessage } from '../request';

export const PROVISIONING_PREFIX = 'orvik:v1:';
const NOT_A_CODE = 'Not a valid KORVANET provisioning code. Please scan the QR from Quorvel.';

/** The text to show for a scanned text that is not a provisioning code, or null for one that is. */
export const provisioningScanError = (text: unknown): string | null =>
  typeof text === 'string' && text.startsWith(PROVISIONING_PREFIX) ? null : NOT_A_CODE;

export interface QRScannerCamera {
  /** Whether the camera may be used, asking once when it was never decided. */
  requestPermission(): Promise<boolean>;
  /** The live view that reports each scanned text, or why there is none. */
  open(): Promise<{ View: React.ComponentType<{ onScan: (text: string) => void }> } | { unavailable: string }>;
}

/** The shell's web view has no camera for scanning; its permission answer is always granted. */
export const desktopCamera: QRScannerCamera = {
  requestPermission: async () => true,
  open: async () => ({ unavailable: 'no camera in the desktop shell' }),
};

type Phase =
  | { kind: 'starting' }
  | { kind: 'denied' }
  | { kind: 'unavailable' }
  | { kind: 'scanning'; error: string | null }
  | { kind: 'verifying' }
  | { kind: 'failed'; message: string };

export function QRScanner({
  onCode,
  onClose,
  camera = desktopCamera,
}: {
  onCode: (code: string) => Promise<unknown>;
  onClose: () => void;
  camera?: QRScannerCamera;
}) {
  const c = useColors();
  const [phase, setPhase] = useState<Phase>({ kind: 'starting' });
  const [view, setView] = useState<React.ComponentType<{ onScan: (text: string) => void }> | null>(null);

  const start = async () => {
    if (!(await camera.requestPermission().catch(() => false))) return setPhase({ kind: 'denied' });
    const opened = await camera.open().catch((e: unknown) => ({ unavailable: e instanceof Error ? e.message : String(e) }));
    if ('unavailable' in opened) {
      console.warn('[QRScanner] scanner unavailable:', opened.unavailable);
      return setPhase({ kind: 'unavailable' });
    }
    setView(() => opened.View);
    setPhase({ kind: 'scanning', error: null });
  };

  useEffect(() => {
    void start();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the camera is opened once per mount
  }, []);

  const onScan = async (text: string) => {
    if (phase.kind !== 'scanning') return;
    const error = provisioningScanError(text);
    if (error) return setPhase({ kind: 'scanning', error });
    setPhase({ kind: 'verifying' });
    try {
      await onCode(text);
    } catch (e) {
      setPhase({ kind: 'failed', message: userFacingErrorMessage(e, 'Provisioning failed. Please try again.') });
    }
  };

  const Camera = view;
  const cancel = <Button label="Cancel" variant="ghost" onPress={onClose} />;
  let body: React.ReactNode;
  if (phase.kind === 'denied') {
    body = (
      <>
        <Text variant="heading">Camera Access Required</Text>
        <Text variant="helper" style={styles.center}>
          KORVANET Orvik needs camera access to scan provisioning QR codes.
        </Text>
        <Button label="Continue" onPress={() => void start()} />
        <Button label="Open Settings" variant="secondary" onPress={() => void openAppSettings()} />
        {cancel}
      </>
    );
  } else if (phase.kind === 'unavailable') {
    body = (
      <>
        <Text variant="helper" style={styles.center}>
          QR scanner unavailable — sign in with email instead.
        </Text>
        {cancel}
      </>
    );
  } else if (phase.kind === 'failed') {
    body = (
      <>
        <Text variant="helper" accessibilityRole="alert" style={[styles.center, { color: c.semantic.error }]}>
          {phase.message}
        </Text>
        <Button label="Try again" onPress={() => setPhase({ kind: 'scanning', error: null })} />
        {cancel}
      </>
    );
  } else {
    const verifying = phase.kind === 'verifying';
    body = (
      <>
        {Camera ? <Camera onScan={(t) => void onScan(t)} /> : null}
        {verifying ? <Text variant="heading">Verifying QR code…</Text> : null}
        <Text variant="helper" style={styles.center}>
          {verifying ? 'Verifying…' : 'Scan the QR code from Quorvel'}
        </Text>
        {phase.kind === 'scanning' && phase.error ? (
          <Text variant="helper" accessibilityRole="alert" style={[styles.center, { color: c.semantic.error }]}>
            {phase.error}
          </Text>
        ) : null}
        {cancel}
      </>
    );
  }
  return <View style={[StyleSheet.absoluteFill, styles.page, { backgroundColor: c.bg.page }]}>{body}</View>;
}

const styles = StyleSheet.create({
  page: { alignItems: 'center', justifyContent: 'center', padding: spacing['2xl'], gap: spacing.md },
  center: { textAlign: 'center' },
});
