// The custom title bar of the frameless shell window: a drag region with "Orvik", and the
// minimise ("—") and close ("✕", which the shell turns into hiding) buttons. Outside the shell
// only the children are rendered.
import React from 'react';
import { Pressable, PressableStateCallbackType, StyleSheet, Text, View } from 'react-native';

import { useColors } from '../ui/ThemeProvider';
import { isDesktopShell } from './platform';
import { closeMainWindow, minimizeMainWindow } from './shell';

export const TITLE_BAR_HEIGHT = 32;

// Rendered as data-orvik-drag-region, which the shell's injected handler turns into a window move.
const dragRegion = { dataSet: { orvikDragRegion: '' } } as object;

type HoverState = PressableStateCallbackType & { hovered?: boolean };

function TitleButton({
  label,
  accessibilityLabel,
  onPress,
  hoverBg,
  hoverFg,
  testID,
}: {
  label: string;
  accessibilityLabel: string;
  onPress: () => void;
  hoverBg: string;
  hoverFg: string;
  testID: string;
}) {
  const c = useColors();
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel}
      onPress={onPress}
      style={(s: HoverState) => [styles.button, s.hovered ? { backgroundColor: hoverBg } : null]}
    >
      {(s: HoverState) => (
        <Text
          aria-hidden
          accessibilityElementsHidden
          importantForAccessibility="no"
          style={[styles.buttonLabel, { color: s.hovered ? hoverFg : c.text.helper }]}
        >
          {label}
        </Text>
      )}
    </Pressable>
  );
}

export function DesktopChrome({ children, autoUpdate }: { children?: React.ReactNode; autoUpdate?: React.ReactNode }) {
  const c = useColors();
  if (!isDesktopShell()) return <>{children}</>;
  return (
    <View style={styles.column}>
      <View style={[styles.bar, { backgroundColor: c.bg.nav, borderBottomColor: c.border.default }]}>
        <View style={styles.drag} {...dragRegion} testID="desktop-drag-region">
          <Text style={[styles.title, { color: c.text.helper }]}>Orvik</Text>
        </View>
        <TitleButton
          testID="desktop-minimize"
          label="—"
          accessibilityLabel="Minimize window"
          onPress={() => void minimizeMainWindow()}
          hoverBg={c.bg.surface}
          hoverFg={c.text.primary}
        />
        <TitleButton
          testID="desktop-close"
          label="✕"
          accessibilityLabel="Close window"
          onPress={() => void closeMainWindow()}
          hoverBg="#E81123"
          hoverFg="#FFFFFF"
        />
      </View>
      {autoUpdate}
      <View style={styles.fill}>{children}</View>
    </View>
  );
}

const styles = StyleSheet.create({
  column: { flex: 1, flexDirection: 'column' },
  bar: { height: TITLE_BAR_HEIGHT, flexDirection: 'row', alignItems: 'stretch', borderBottomWidth: 1 },
  drag: { flex: 1, justifyContent: 'center', paddingLeft: 12 },
  title: { fontSize: 12, fontWeight: '600', letterSpacing: 0.6 },
  button: { width: 46, height: TITLE_BAR_HEIGHT, alignItems: 'center', justifyContent: 'center' },
  buttonLabel: { fontSize: 13, lineHeight: 13 },
  fill: { flex: 1 },
});
