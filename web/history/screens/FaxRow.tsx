// One fax in the list, and the card of a fax on its way.
import { AlertCircle, ArrowDownLeft, ArrowUpRight } from 'lucide-react-native';
import React from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { formatPhone, relativeTime } from '../../ui/format';
import { useHint } from '../../ui/HiddenHint';
import { Badge } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, spacing } from '../../ui/tokens';
import { faxMonitorText, faxPageText, faxRowLabel, faxStatusBadge, type FaxRecord } from '../fax/rules';

// Memoised with a handler that takes the fax id, so the list moves without re-rendering its rows.
export const FaxRow = React.memo(function FaxRow({
  record: f,
  onPress,
  borderTop = true,
  now,
}: {
  record: FaxRecord;
  onPress: (id: string) => void;
  borderTop?: boolean;
  /** the time relative times are read against (the list's) */
  now?: number;
}) {
  const c = useColors();
  const inbound = f.direction === 'inbound';
  const tint =
    f.status === 'failed' ? c.semantic.error : f.status === 'partial' ? c.semantic.warning : inbound ? c.semantic.success : product.vorn;
  const Arrow = inbound ? ArrowDownLeft : ArrowUpRight;
  const badge = faxStatusBadge(f.status);
  const when = relativeTime(f.createdAt, { now: now ?? Date.now() });
  const hint = useHint('Opens the fax');
  return (
    <Pressable
      testID={`fax-row-${f.id}`}
      accessibilityRole="button"
      accessibilityLabel={faxRowLabel(f, when)}
      {...hint.props}
      onPress={() => onPress(f.id)}
      style={[styles.row, borderTop ? { borderTopWidth: StyleSheet.hairlineWidth, borderTopColor: c.border.default } : null]}
    >
      <View style={[styles.tile, { backgroundColor: `${tint}18` }]}>
        <Arrow size={20} color={tint} />
        {f.status === 'failed' || f.status === 'partial' ? (
          <View style={[styles.alert, { backgroundColor: c.bg.page }]}>
            <AlertCircle size={12} color={tint} />
          </View>
        ) : null}
      </View>
      <View style={{ flex: 1 }}>
        <Text semibold numberOfLines={1} color={c.text.primary}>
          {formatPhone(f.remoteNumber)}
        </Text>
        <Text variant="helper" numberOfLines={1}>{`${faxPageText(f)} \u00B7 ${when}`}</Text>
      </View>
      <Badge label={badge.label} variant={badge.variant} />
      {hint.element}
    </Pressable>
  );
});

export function FaxSessionMonitor({ activeFax }: { activeFax: FaxRecord }) {
  const c = useColors();
  const { title, progress } = faxMonitorText(activeFax);
  return (
    <View
      testID="fax-session-monitor"
      accessibilityLiveRegion="polite"
      aria-live="polite"
      style={[styles.monitor, { backgroundColor: `${c.semantic.warning}18`, borderColor: `${c.semantic.warning}44` }]}
    >
      <ActivityIndicator size="small" color={c.semantic.warning} />
      <View style={{ flex: 1 }}>
        <Text medium color={c.text.primary}>
          {title}
        </Text>
        <Text variant="helper">{progress}</Text>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingHorizontal: spacing.lg, paddingVertical: spacing.md },
  tile: { width: 40, height: 40, borderRadius: radius.lg, alignItems: 'center', justifyContent: 'center' },
  alert: { position: 'absolute', right: -2, bottom: -2, borderRadius: 8, padding: 1 },
  monitor: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    margin: spacing.md,
    padding: spacing.md,
    borderRadius: radius.lg,
    borderWidth: 1,
  },
});
