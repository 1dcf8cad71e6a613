// The reply templates: insert one into the composer, or open the portal to create them.
import React from 'react';
import { ActivityIndicator, Pressable, ScrollView, View } from 'react-native';

import { useHintId } from '../../../ui/HiddenHint';
import { BottomSheet } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, spacing } from '../../../ui/tokens';
import { isWebAddress } from '../../attachments';
import { buildQuorvelUrl } from '../../frame';
import { useTemplates } from '../../queries/directory';

export function insertTemplate(text: string, body: string): string {
  return text.trim() ? `${text.replace(/\s+$/, '')} ${body}` : body;
}

export function TemplatesSheet({ visible, onClose, onPick }: { visible: boolean; onClose: () => void; onPick: (body: string) => void }) {
  const c = useColors();
  const templates = useTemplates();
  const portal = buildQuorvelUrl('/plorn/templates');
  const list = templates.data ?? [];
  // on the web each template's button is described by its body, shown under its name
  const bodyId = useHintId();
  return (
    <BottomSheet
      visible={visible}
      onClose={onClose}
      title="Templates"
      closeLabel="Close templates"
      sheetStyle={{ maxWidth: 480, width: '100%', alignSelf: 'center', maxHeight: '60%' }}
    >
      {templates.isPending ? (
        <ActivityIndicator accessibilityLabel="Loading templates" color={brand.coral} />
      ) : list.length > 0 ? (
        <ScrollView>
          {list.map((t, i) => (
            <Pressable
              key={t.id}
              accessibilityRole="button"
              accessibilityLabel={`Insert template ${t.name}`}
              accessibilityHint={t.body}
              aria-describedby={`${bodyId}-${i}`}
              onPress={() => onPick(t.body)}
              style={({ pressed }) => ({ paddingVertical: spacing.sm, backgroundColor: pressed ? c.bg.elevated : 'transparent' })}
            >
              <Text numberOfLines={1} size="sm" semibold style={{ color: c.text.primary }}>
                {t.name}
              </Text>
              <Text nativeID={`${bodyId}-${i}`} numberOfLines={2} size="xs" style={{ color: c.text.helper }}>
                {t.body}
              </Text>
            </Pressable>
          ))}
        </ScrollView>
      ) : (
        <View style={{ gap: spacing.sm }}>
          <Text size="sm" style={{ color: c.text.helper }}>
            No templates yet. Create canned replies in Quorvel.
          </Text>
          {portal && isWebAddress(portal) ? (
            <Pressable
              accessibilityRole="link"
              onPress={() => {
                onClose();
                window.open(portal, '_blank', 'noopener,noreferrer');
              }}
            >
              <Text size="sm" medium style={{ color: brand.coral }}>
                Open templates in Quorvel
              </Text>
            </Pressable>
          ) : null}
        </View>
      )}
    </BottomSheet>
  );
}
