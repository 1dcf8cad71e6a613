// "/audio-devices": choose the microphone and, where the web view allows it, the speaker for calls.
import { router, Stack } from 'expo-router';
import { Check, Mic, Volume2 } from 'lucide-react-native';
import React, { useCallback, useEffect, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View } from 'react-native';

import { isDesktopClass, isDesktopShell } from '../../desktop/platform';
import { usePreferences } from '../../src/preferences';
import { Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, spacing } from '../../ui/tokens';
import { useSip } from '../SipProvider';
import {
  SYSTEM_DEFAULT_ID,
  deviceRows,
  listDevices,
  needsLabelUnlock,
  onDeviceChange,
  supportsOutputSelection,
  unlockDeviceLabels,
  type AudioDevice,
  type DeviceRow,
} from './parts/audioDevices';
import { useBackKeys } from './parts/useBackKeys';

// The header's back control, by the keyboard too (Escape, Alt+Left).
function leave(): void {
  if (router.canGoBack()) router.back();
  else router.replace('/(tabs)/more');
}

function DeviceSection({
  title,
  icon,
  rows,
  selectedId,
  onSelect,
  testID,
}: {
  title: string;
  icon: React.ReactNode;
  rows: DeviceRow[];
  selectedId: string;
  onSelect: (id: string) => void;
  testID: string;
}) {
  const c = useColors();
  return (
    <View style={{ gap: spacing.sm }}>
      <View style={styles.sectionHeader}>
        {icon}
        <Text variant="section">{title}</Text>
      </View>
      <View
        testID={testID}
        accessibilityRole="radiogroup"
        style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}
      >
        {rows.map((row, i) => {
          const selected = row.id === selectedId;
          return (
            <Pressable
              key={row.id}
              accessibilityRole="radio"
              aria-checked={selected}
              accessibilityLabel={row.label}
              onPress={() => onSelect(row.id)}
              style={[styles.row, i < rows.length - 1 ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null]}
            >
              <Text style={{ flex: 1 }} color={c.text.primary} numberOfLines={1}>
                {row.label}
              </Text>
              {selected ? <Check size={18} color={brand.coral} /> : null}
            </Pressable>
          );
        })}
      </View>
    </View>
  );
}

export function AudioDevicesScreen() {
  const c = useColors();
  const { preferences, setPreference } = usePreferences();
  const { switchInputDeviceLive } = useSip();
  const [devices, setDevices] = useState<AudioDevice[]>([]);
  const [loading, setLoading] = useState(true);
  const outputSelection = supportsOutputSelection();
  useBackKeys(leave, true);

  const refresh = useCallback(async () => {
    const list = await listDevices();
    setDevices(list);
    setLoading(false);
  }, []);

  useEffect(() => {
    let alive = true;
    const run = () => {
      void listDevices().then((list) => {
        if (!alive) return;
        setDevices(list);
        setLoading(false);
      });
    };
    run();
    const off = onDeviceChange(run);
    return () => {
      alive = false;
      off();
    };
  }, []);

  const header = <Stack.Screen options={{ headerShown: true, title: 'Audio Devices', headerBackTitle: 'Back' }} />;

  if (!isDesktopClass()) {
    return (
      <View style={[styles.center, { backgroundColor: c.bg.page }]}>
        {header}
        <Text variant="helper" style={{ textAlign: 'center' }}>
          Microphone and speaker selection is available in Orvik on a computer.
        </Text>
      </View>
    );
  }

  const selectInput = (id: string) => {
    if (id === SYSTEM_DEFAULT_ID) {
      setPreference('preferredInputDeviceId', undefined);
      return;
    }
    setPreference('preferredInputDeviceId', id);
    void switchInputDeviceLive(id).catch(() => undefined);
  };
  const selectOutput = (id: string) => setPreference('preferredOutputDeviceId', id === SYSTEM_DEFAULT_ID ? undefined : id);

  return (
    <ScrollView style={{ flex: 1, backgroundColor: c.bg.page }} contentContainerStyle={styles.content}>
      {header}
      <Text variant="helper">
        Choose which microphone and speaker Orvik uses for calls. Changes take effect immediately, even during an active call.
      </Text>
      {loading ? (
        <ActivityIndicator color={c.text.helper} />
      ) : (
        <>
          {needsLabelUnlock(devices) ? (
            <View style={[styles.card, styles.permission, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
              <Text color={c.text.body}>Enable microphone access to see your device names.</Text>
              <Button
                label="Enable Microphone Access"
                variant="secondary"
                onPress={() => void unlockDeviceLabels().then(() => refresh())}
              />
            </View>
          ) : null}
          <DeviceSection
            testID="audio-devices-microphones"
            title="MICROPHONE"
            icon={<Mic size={14} color={c.text.section} />}
            rows={deviceRows(devices, 'audioinput')}
            selectedId={preferences.preferredInputDeviceId || SYSTEM_DEFAULT_ID}
            onSelect={selectInput}
          />
          {outputSelection ? (
            <DeviceSection
              testID="audio-devices-speakers"
              title="SPEAKER"
              icon={<Volume2 size={14} color={c.text.section} />}
              rows={deviceRows(devices, 'audiooutput')}
              selectedId={preferences.preferredOutputDeviceId || SYSTEM_DEFAULT_ID}
              onSelect={selectOutput}
            />
          ) : (
            <Text testID="audio-devices-footer" variant="helper">
              {isDesktopShell()
                ? "Orvik Desktop on this computer plays call audio through the system default speaker. Change it in your computer's sound settings."
                : 'Your browser routes call audio to the system default speaker. Speaker selection is available in Chrome and Edge.'}
            </Text>
          )}
        </>
      )}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  content: { padding: spacing['2xl'], gap: spacing['2xl'] },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: spacing['2xl'] },
  sectionHeader: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  card: { borderRadius: radius.xl, borderWidth: 1, overflow: 'hidden' },
  permission: { padding: spacing.lg, gap: spacing.md },
  row: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: spacing.lg, paddingVertical: 14, gap: spacing.md },
});
