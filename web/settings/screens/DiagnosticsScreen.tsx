// Diagnostics: build and realtime facts for support, each copyable, and the way to the support site.
import Constants from 'expo-constants';
import { useRouter } from 'expo-router';
import { Check, ChevronLeft, Copy, ExternalLink } from 'lucide-react-native';
import React, { useEffect, useRef, useState } from 'react';
import { Linking, Platform, Pressable, StyleSheet, View } from 'react-native';

import { useAppVersion } from '../../desktop/shell';
import { getSocketDiagnostics, useSocket } from '../../session/SocketProvider';
import { buildConfig } from '../../src/config/buildConfig';
import { infoAlert } from '../../ui/alerts';
import { copyToClipboard } from '../../ui/clipboard';
import { Card, ScreenContainer } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, semantic, spacing } from '../../ui/tokens';
import { buildRows, copyAllText, realtimeRows, type DiagnosticsRow } from '../diagnostics';

const COPIED_MS = 1500;
const SOCKET_POLL_MS = 2000;

function useCopied(): [boolean, (text: string) => Promise<void>] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = async (text: string) => {
    if (!(await copyToClipboard(text))) {
      infoAlert('Copy failed', 'Could not copy to the clipboard.');
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return [copied, copy];
}

function Row({ row, last }: { row: DiagnosticsRow; last: boolean }) {
  const c = useColors();
  const [copied, copy] = useCopied();
  return (
    <View style={[styles.row, !last ? { borderBottomWidth: StyleSheet.hairlineWidth, borderBottomColor: c.border.default } : null]}>
      <View style={{ flex: 1, gap: 2 }}>
        <Text variant="caption">{row.label}</Text>
        <Text selectable color={c.text.primary}>
          {row.value}
        </Text>
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={`Copy ${row.label}`}
        onPress={() => void copy(row.value)}
        style={styles.copy}
      >
        {copied ? <Check size={16} color={semantic.success} /> : <Copy size={16} color={c.text.helper} />}
      </Pressable>
    </View>
  );
}

export default function DiagnosticsScreen() {
  const c = useColors();
  const router = useRouter();
  const version = useAppVersion();
  const { isConnected } = useSocket();
  const [socket, setSocket] = useState(getSocketDiagnostics);
  const [copiedAll, copyAll] = useCopied();

  useEffect(() => {
    const id = setInterval(() => setSocket(getSocketDiagnostics()), SOCKET_POLL_MS);
    return () => clearInterval(id);
  }, []);

  const build = buildRows({
    appVersion: version,
    runtimeVersion: Constants.expoConfig?.runtimeVersion,
    bundleId: Constants.expoConfig?.ios?.bundleIdentifier ?? Constants.expoConfig?.android?.package,
    nativeBuildVersion: Constants.nativeBuildVersion,
    deviceName: Constants.deviceName,
    osVersion: Platform.OS === 'web' ? undefined : String(Platform.Version),
  });
  const realtime = realtimeRows(socket, isConnected);

  return (
    <ScreenContainer
      header={
        <View style={styles.header}>
          <Pressable accessibilityRole="button" accessibilityLabel="Go back" onPress={() => router.back()} style={styles.back}>
            <ChevronLeft size={24} color={c.text.primary} />
          </Pressable>
          <Text variant="heading" accessibilityRole="header" style={{ flex: 1, fontSize: 22 }}>
            Diagnostics
          </Text>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Copy all diagnostics"
            onPress={() => void copyAll(copyAllText([...build, ...realtime]))}
            style={styles.copyAll}
          >
            {copiedAll ? <Check size={16} color={semantic.success} /> : <Copy size={16} color={c.text.helper} />}
            <Text semibold size="sm">
              {copiedAll ? 'Copied' : 'Copy all'}
            </Text>
          </Pressable>
        </View>
      }
    >
      <Text variant="helper">
        Share these values when support asks about an OTA issue, version drift, or unexpected behavior. The Update ID + Runtime version
        together identify exactly which JS bundle is running on this device.
      </Text>
      <Card style={styles.card}>
        {build.map((r, i) => (
          <Row key={r.label} row={r} last={i === build.length - 1} />
        ))}
      </Card>
      <Text variant="helper">
        Realtime (Socket.IO) — rooms this device's socket joined and live events received since app start. "NONE" rooms or zero counters
        while messaging is active means realtime is deaf on this device.
      </Text>
      <Card style={styles.card}>
        {realtime.map((r, i) => (
          <Row key={r.label} row={r} last={i === realtime.length - 1} />
        ))}
      </Card>
      <Pressable
        accessibilityRole="link"
        accessibilityLabel="Open Korvanet support site"
        onPress={() => void Linking.openURL(`${buildConfig.publicWebOrigin}/support`).catch(() => undefined)}
        style={styles.support}
      >
        <ExternalLink size={18} color={brand.coral} />
        <Text semibold color={brand.coral}>
          Open Support
        </Text>
      </Pressable>
    </ScreenContainer>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm, paddingHorizontal: spacing.lg, paddingTop: spacing.sm },
  back: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  copyAll: { flexDirection: 'row', alignItems: 'center', gap: 6, minHeight: 44, paddingHorizontal: spacing.sm },
  card: { padding: 0 },
  row: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingHorizontal: spacing.lg, paddingVertical: spacing.md },
  copy: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  support: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm, minHeight: 44 },
});
