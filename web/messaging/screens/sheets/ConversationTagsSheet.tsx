// Editing the conversation's tags, with suggestions from tags already used in the inbox.
import { Plus, Tag, X } from 'lucide-react-native';
import React, { useEffect, useState } from 'react';
import { Pressable, ScrollView, StyleSheet, TextInput, View } from 'react-native';

import { infoAlert } from '../../../ui/alerts';
import { BottomSheet, Button } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius, spacing, typography } from '../../../ui/tokens';
import { cutChars, isolateBidi } from '../../displayText';
import { useUpdateConversationTags } from '../../queries/conversations';
import { addTag, MAX_TAG_CHARS, MAX_TAGS, tagsChanged, visibleSuggestions } from '../../tagRules';
import { SHEET_HEIGHT } from './MessageInfoSheet';
import { SheetTop } from './SheetTop';

export interface ConversationTagsSheetProps {
  visible: boolean;
  onClose: () => void;
  conversationId: string;
  initialTags: string[];
  suggestions: string[];
}

export function ConversationTagsSheet({ visible, onClose, conversationId, initialTags, suggestions }: ConversationTagsSheetProps) {
  const c = useColors();
  const update = useUpdateConversationTags();
  const [tags, setTags] = useState<string[]>(initialTags);
  const [field, setField] = useState('');
  const initialKey = JSON.stringify(initialTags);

  useEffect(() => {
    if (!visible) return;
    setTags(JSON.parse(initialKey));
    setField('');
  }, [visible, initialKey]);

  const full = tags.length >= MAX_TAGS;
  const add = (text: string) => {
    const r = addTag(tags, text);
    if (r.limit) return infoAlert('Tag limit', `Up to ${MAX_TAGS} tags per conversation.`);
    if (!r.cleared) return;
    setTags(r.tags);
    setField('');
  };
  const shown = visibleSuggestions(suggestions, tags, field);
  const changed = tagsChanged(tags, initialTags);

  const save = () =>
    update.mutate(
      { conversationId, tags },
      { onSuccess: onClose, onError: () => infoAlert('Failed', 'Could not save tags. Please try again.') },
    );

  return (
    <BottomSheet visible={visible} onClose={onClose} hideClose sheetStyle={{ minHeight: SHEET_HEIGHT }} testID="tags-sheet">
      <SheetTop closeLabel="Close tags" onClose={onClose}>
        <View style={styles.heading}>
          <Tag size={18} color={c.text.primary} />
          <Text size="lg" semibold accessibilityRole="header" style={{ color: c.text.primary }}>
            Tags
          </Text>
        </View>
      </SheetTop>
      <View style={styles.chips}>
        {tags.length === 0 ? (
          <Text size="sm" style={{ color: c.text.helper }}>
            No tags yet.
          </Text>
        ) : (
          tags.map((t) => (
            <View key={t} style={[styles.chip, styles.cut, { backgroundColor: c.bg.elevated }]}>
              <Text size="sm" numberOfLines={1} style={{ color: c.text.body, flexShrink: 1 }}>
                {isolateBidi(t)}
              </Text>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Remove tag ${t}`}
                onPress={() => setTags((l) => l.filter((x) => x !== t))}
              >
                <X size={14} color={c.text.helper} />
              </Pressable>
            </View>
          ))
        )}
      </View>
      <View style={styles.addRow}>
        <TextInput
          value={field}
          onChangeText={(t) => setField(cutChars(t, MAX_TAG_CHARS))}
          placeholder={full ? `Max ${MAX_TAGS} tags` : 'Add a tag…'}
          placeholderTextColor={c.text.disabled}
          editable={!full}
          accessibilityLabel="New tag"
          autoCapitalize="none"
          onSubmitEditing={() => add(field)}
          style={[styles.input, { color: c.text.primary, borderColor: c.border.input, backgroundColor: c.bg.surface }]}
        />
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Add tag"
          disabled={!field.trim() || full}
          aria-disabled={!field.trim() || full}
          onPress={() => add(field)}
          style={[styles.addButton, { backgroundColor: field.trim() && !full ? brand.coral : c.bg.elevated }]}
        >
          <Plus size={18} color="#fff" />
        </Pressable>
      </View>
      {shown.length > 0 ? (
        <>
          <Text variant="section" style={{ marginTop: spacing.md }}>
            EXISTING TAGS
          </Text>
          <ScrollView horizontal contentContainerStyle={{ gap: spacing.sm, paddingVertical: spacing.sm }}>
            {shown.map((s) => (
              <Pressable
                key={s}
                accessibilityRole="button"
                accessibilityLabel={`Add tag ${s}`}
                disabled={full}
                aria-disabled={full}
                onPress={() => add(s)}
                style={[styles.chip, styles.suggestion, { backgroundColor: c.bg.elevated }]}
              >
                <Text size="sm" numberOfLines={1} style={{ color: c.text.body, flexShrink: 1 }}>
                  {isolateBidi(s)}
                </Text>
              </Pressable>
            ))}
          </ScrollView>
        </>
      ) : null}
      <Button
        label={update.isPending ? 'Saving…' : 'Save'}
        disabled={!changed || update.isPending}
        onPress={save}
        style={{ marginTop: spacing.lg }}
      />
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  heading: { flexDirection: 'row', alignItems: 'center', gap: 8 },
  chips: { flexDirection: 'row', flexWrap: 'wrap', gap: spacing.sm },
  chip: { flexDirection: 'row', alignItems: 'center', gap: 6, paddingHorizontal: 10, paddingVertical: 6, borderRadius: radius.full },
  // chips are cut to the sheet's width (a suggestion to a part of it), never running off it
  cut: { maxWidth: '100%' },
  suggestion: { maxWidth: 240 },
  addRow: { flexDirection: 'row', gap: spacing.sm, marginTop: spacing.md },
  input: { flex: 1, borderWidth: 1, borderRadius: radius.md, paddingHorizontal: 12, paddingVertical: 8, fontSize: typography.size.base },
  addButton: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
});
