// One message's delivery timeline as the service recorded it.
import { AlertCircle, Check, CheckCheck, Clock } from 'lucide-react-native';
import React from 'react';
import { ActivityIndicator, Dimensions, ScrollView, StyleSheet, View } from 'react-native';

import { BottomSheet, Divider } from '../../../ui/kit';
import { inkFor } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, spacing, typography } from '../../../ui/tokens';
import { parseSmsDate } from '../../dates';
import { cutChars, isolateBidi } from '../../displayText';
import { useMessageEvents } from '../../queries/messages';
import { eventIcon } from '../../tagRules';
import type { SmsMessage } from '../../types';
import { SheetTop } from './SheetTop';

export const SHEET_HEIGHT = Math.round(Dimensions.get('window').height / 2);

export function MessageInfoSheet({
  visible,
  onClose,
  message,
  conversationId,
}: {
  visible: boolean;
  onClose: () => void;
  message: SmsMessage | null;
  conversationId: string;
}) {
  const c = useColors();
  const events = useMessageEvents(visible && message ? conversationId : null, message?.id ?? null);
  if (!message) return null;
  const body = message.body ?? '';
  const preview = Array.from(body).length > 120 ? `${cutChars(body, 120)}…` : body;
  const list = events.data ?? [];
  const icon = (type: string) => {
    const k = eventIcon(type);
    if (k === 'undelivered' || k === 'failed') return <AlertCircle size={16} color={c.semantic.error} />;
    if (k === 'delivered') return <CheckCheck size={16} color={brand.coral} />;
    if (k === 'sent') return <Check size={16} color={c.text.body} />;
    return <Clock size={16} color={c.text.helper} />;
  };
  return (
    <BottomSheet visible={visible} onClose={onClose} hideClose sheetStyle={{ height: SHEET_HEIGHT }} testID="message-info">
      <SheetTop closeLabel="Close message info" onClose={onClose}>
        <Text variant="heading" accessibilityRole="header" style={{ fontSize: typography.size.lg }}>
          Message Info
        </Text>
      </SheetTop>
      {body ? (
        <Text size="sm" style={{ color: c.text.body }}>
          {isolateBidi(preview)}
        </Text>
      ) : null}
      <Divider style={{ marginVertical: spacing.sm }} />
      <Text variant="section">DELIVERY TIMELINE</Text>
      <ScrollView style={{ flex: 1 }}>
        {events.isLoading ? (
          <ActivityIndicator size="small" color={brand.coral} />
        ) : list.length === 0 ? (
          <Text size="sm" style={{ color: c.text.helper, marginTop: spacing.sm }}>
            No delivery events available.
          </Text>
        ) : (
          list.map((e, i) => {
            const at = parseSmsDate(e.createdAt);
            return (
              <View key={i} style={styles.event}>
                {icon(e.type)}
                <View style={{ flex: 1 }}>
                  <Text size="sm" style={{ color: c.text.primary }}>
                    {e.description || e.type}
                  </Text>
                  <Text size="xs" style={{ color: c.text.helper }}>
                    {at ? at.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }) : ''}
                  </Text>
                  {e.errorCode ? (
                    <Text size="xs" style={{ color: inkFor(c).error }}>
                      {`Error: ${e.errorCode}${e.carrierCode ? ` / ${e.carrierCode}` : ''}`}
                    </Text>
                  ) : null}
                </View>
              </View>
            );
          })
        )}
      </ScrollView>
      <Text numberOfLines={1} size="xs" style={{ color: c.text.helper, fontFamily: 'monospace' }}>
        {`ID: ${message.id}`}
      </Text>
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  event: { flexDirection: 'row', gap: spacing.sm, paddingVertical: spacing.sm },
});
