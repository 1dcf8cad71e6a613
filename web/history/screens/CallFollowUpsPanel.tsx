// A recorded call's follow-ups, each ticked off or reopened with a press.
import { Check, Sparkles } from 'lucide-react-native';
import React, { useRef } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, spacing, typography } from '../../ui/tokens';
import { useCallFollowUps, useToggleCallFollowUp } from '../queries/followUps';
import type { CallFollowUp } from '../types';
import { confidenceText, dueText } from './followUpText';

export function AiBadge() {
  const c = useColors();
  return (
    <View style={{ flexDirection: 'row', alignItems: 'center', gap: 2 }}>
      <Sparkles size={11} color={product.ulvo} />
      <Text medium color={c.text.helper} style={{ fontSize: typography.size.xs }}>
        AI
      </Text>
    </View>
  );
}

function FollowUpRow({ item, last, onToggle }: { item: CallFollowUp; last: boolean; onToggle: () => void }) {
  const c = useColors();
  const due = dueText(item.dueAt);
  const confidence = confidenceText(item.confidence);
  return (
    <Pressable
      testID={`follow-up-${item.id}`}
      accessibilityRole="checkbox"
      aria-checked={item.done}
      accessibilityLabel={`${item.done ? 'Reopen: ' : 'Mark done: '}${item.text}`}
      onPress={onToggle}
      style={[styles.row, last ? null : { borderBottomWidth: StyleSheet.hairlineWidth, borderBottomColor: c.border.default }]}
    >
      <View
        style={[styles.box, item.done ? { backgroundColor: product.vorn, borderColor: product.vorn } : { borderColor: c.border.input }]}
      >
        {item.done ? <Check size={14} color="#FFFFFF" /> : null}
      </View>
      <View style={{ flex: 1, gap: 2 }}>
        <Text color={item.done ? c.text.helper : c.text.primary} style={item.done ? { textDecorationLine: 'line-through' } : null}>
          {item.text}
        </Text>
        {item.source === 'ai' || due || confidence ? (
          <View style={{ flexDirection: 'row', gap: spacing.sm, alignItems: 'center' }}>
            {item.source === 'ai' ? <AiBadge /> : null}
            {due ? <Text variant="caption">{due}</Text> : null}
            {confidence ? <Text variant="caption">{confidence}</Text> : null}
          </View>
        ) : null}
      </View>
    </Pressable>
  );
}

export function CallFollowUpsPanel({ uniqueid }: { uniqueid: string }) {
  const c = useColors();
  const query = useCallFollowUps(uniqueid, true);
  const toggle = useToggleCallFollowUp(uniqueid);
  const running = useRef(new Set<string>());
  if (query.isError) return null;
  const items = query.data?.followUps ?? [];
  const open = items.filter((f) => !f.done).length;

  const press = (item: CallFollowUp) => {
    // A second press while the first write runs would send the same change twice.
    if (running.current.has(item.id)) return;
    running.current.add(item.id);
    // Each write settles on its own promise: the mutation's per-call callbacks reach only the latest
    // press, so a row ticked before another would stay marked as running for good.
    toggle
      .mutateAsync({ fuId: item.id, done: !item.done })
      .catch(() => undefined) // the mutation's own alert tells the user
      .finally(() => running.current.delete(item.id));
  };

  let body: React.ReactNode;
  if (query.isPending) {
    body = (
      <View style={{ flexDirection: 'row', alignItems: 'center', gap: spacing.sm }}>
        <ActivityIndicator size="small" color={c.text.helper} />
        <Text variant="helper">Loading…</Text>
      </View>
    );
  } else if (items.length === 0) {
    body = <Text variant="helper">No follow-ups captured from this call.</Text>;
  } else {
    body = items.map((item, i) => <FollowUpRow key={item.id} item={item} last={i === items.length - 1} onToggle={() => press(item)} />);
  }
  return (
    <View style={{ gap: spacing.sm }} testID="call-follow-ups">
      <View style={{ flexDirection: 'row', justifyContent: 'space-between' }}>
        <Text semibold size="sm" color={c.text.primary}>
          Follow-ups
        </Text>
        {items.length > 0 ? <Text variant="caption">{`${open} open`}</Text> : null}
      </View>
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>{body}</View>
    </View>
  );
}

const styles = StyleSheet.create({
  card: { borderRadius: radius.lg, borderWidth: StyleSheet.hairlineWidth, paddingHorizontal: 16, paddingVertical: 8 },
  row: { flexDirection: 'row', alignItems: 'flex-start', gap: spacing.md, paddingVertical: 10 },
  box: { width: 20, height: 20, borderRadius: 5, borderWidth: 1.5, alignItems: 'center', justifyContent: 'center', marginTop: 1 },
});
