// Pieces the settings screens share: a titled section card, a switch row with its explaining line,
// and a banner for load failures and warnings.
import React, { useEffect, useRef } from 'react';
import { StyleSheet, View, type ViewStyle } from 'react-native';

import { Button, ThemedSwitch } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { radius, semantic, spacing } from '../../ui/tokens';

export function SettingsSection({ title, children, testID }: { title: string; children: React.ReactNode; testID?: string }) {
  const c = useColors();
  return (
    <View style={{ gap: spacing.sm }} testID={testID}>
      <Text variant="section" accessibilityRole="header" style={styles.sectionTitle}>
        {title.toUpperCase()}
      </Text>
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>{children}</View>
    </View>
  );
}

let lineIds = 0;

/**
 * A label, its explaining line and a switch. The line is the switch's description for assistive
 * technology: the web form of a hint is aria-describedby on the switch's own input.
 */
export function SwitchRow({
  label,
  line,
  value,
  onValueChange,
  disabled,
  accessibilityLabel,
  last,
}: {
  label: string;
  line?: string;
  value: boolean;
  onValueChange: (value: boolean) => void;
  disabled?: boolean;
  accessibilityLabel?: string;
  last?: boolean;
}) {
  const c = useColors();
  const idRef = useRef(`settings-line-${++lineIds}`);
  const holder = useRef<View>(null);
  useEffect(() => {
    const node = holder.current as unknown as HTMLElement | null;
    const input = node && typeof node.querySelector === 'function' ? node.querySelector('input') : null;
    if (!input) return;
    if (line) input.setAttribute('aria-describedby', idRef.current);
    else input.removeAttribute('aria-describedby');
  }, [line]);
  return (
    <View style={[styles.row, last ? null : { borderBottomWidth: 1, borderBottomColor: c.border.default }]}>
      <View style={{ flex: 1, gap: 2 }}>
        <Text color={c.text.primary}>{label}</Text>
        {line ? (
          <Text variant="caption" nativeID={idRef.current}>
            {line}
          </Text>
        ) : null}
      </View>
      <View ref={holder}>
        <ThemedSwitch
          value={value}
          disabled={disabled}
          onValueChange={onValueChange}
          accessibilityLabel={accessibilityLabel ?? label}
          aria-disabled={disabled}
        />
      </View>
    </View>
  );
}

export function Banner({
  tone,
  title,
  text,
  actionLabel,
  actionAccessibilityLabel,
  onAction,
  testID,
}: {
  tone: 'error' | 'warning';
  title?: string;
  text: string;
  actionLabel?: string;
  actionAccessibilityLabel?: string;
  onAction?: () => void;
  testID?: string;
}) {
  const color = tone === 'error' ? semantic.error : semantic.warning;
  const look: ViewStyle = { borderColor: `${color}55`, backgroundColor: `${color}14` };
  return (
    <View testID={testID} role="alert" aria-live="polite" style={[styles.banner, look]}>
      {title ? (
        <Text semibold color={color}>
          {title}
        </Text>
      ) : null}
      <Text variant="helper">{text}</Text>
      {actionLabel && onAction ? (
        <Button
          label={actionLabel}
          accessibilityLabel={actionAccessibilityLabel}
          size="sm"
          variant="secondary"
          onPress={onAction}
          style={{ alignSelf: 'flex-start' }}
        />
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  sectionTitle: { letterSpacing: 1, paddingHorizontal: 4 },
  card: { borderWidth: 1, borderRadius: radius.xl, overflow: 'hidden' },
  row: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 16, paddingVertical: 12, gap: spacing.md },
  banner: { borderWidth: 1, borderRadius: radius.lg, padding: spacing.md, gap: spacing.xs },
});
