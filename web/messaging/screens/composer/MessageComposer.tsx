// The input bar of a conversation: a reply (text and up to five images) or an internal note with
// @-mentions, the segment counter, templates and the send button.
import { FileText, MessageSquare, Paperclip, Send, StickyNote, X } from 'lucide-react-native';
import React, { useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Image, Pressable, ScrollView, StyleSheet, TextInput, View } from 'react-native';

import { optionsAlert } from '../../../ui/alerts';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius, spacing, typography } from '../../../ui/tokens';
import { MMS_MAX_IMAGES } from '../../attachments';
import {
  insertMention,
  mentionDisplayName,
  mentionPosition,
  mentionSuggestions,
  mentionsStillInText,
  mentionTrigger,
} from '../../mentions';
import { useOrgUsers } from '../../queries/directory';
import { countSegments } from '../../segments';
import type { OrgUser, OutgoingMedia } from '../../types';
import { chooseFromLibrary, takePhoto } from './pickImages';
import { insertTemplate, TemplatesSheet } from './TemplatesSheet';

export const MAX_MESSAGE_CHARS = 1600;

export interface MessageComposerProps {
  value: string;
  onChangeText: (text: string) => void;
  onSend: (images: OutgoingMedia[], isNote: boolean, mentionIds: string[]) => void;
  isSending?: boolean;
  placeholder?: string;
}

function SegmentCounter({ text }: { text: string }) {
  const c = useColors();
  const info = countSegments(text);
  const color = info.remaining < 10 ? c.semantic.error : info.remaining < 20 ? c.semantic.warning : c.text.helper;
  return (
    <Text
      testID="segment-counter"
      size="xs"
      medium
      accessibilityLabel={`${info.remaining} characters left, ${info.segments} message segment${info.segments === 1 ? '' : 's'}`}
      style={{ color, textAlign: 'right', paddingHorizontal: spacing.md }}
    >
      {`${info.remaining} / ${info.segments}`}
    </Text>
  );
}

/** The caret the web's change event carries (its field's selection end); other platforms carry none. */
function caretOf(e: unknown): number | null {
  const end = (e as { target?: { selectionEnd?: unknown } } | null)?.target?.selectionEnd;
  return typeof end === 'number' ? end : null;
}

export function MessageComposer({ value, onChangeText, onSend, isSending = false, placeholder = 'Type a message…' }: MessageComposerProps) {
  const c = useColors();
  const users = useOrgUsers();
  const [attachments, setAttachments] = useState<OutgoingMedia[]>([]);
  const [note, setNote] = useState(false);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [mention, setMention] = useState<{ query: string; start: number } | null>(null);
  const [mentioned, setMentioned] = useState<string[]>([]);
  const selectionEnd = useRef(0);
  const [selection, setSelection] = useState<{ start: number; end: number } | undefined>(undefined);
  const field = useRef<TextInput>(null);

  const teammates: OrgUser[] = useMemo(() => users.data ?? [], [users.data]);
  const suggestions = mention && users.data ? mentionSuggestions(teammates, mention.query) : [];
  const canSend = (value.trim().length > 0 || (!note && attachments.length > 0)) && !isSending;

  const changeText = (text: string, caretAtChange: number | null) => {
    setSelection(undefined);
    onChangeText(text);
    if (!note) {
      setMention(null);
      return;
    }
    if (caretAtChange !== null) selectionEnd.current = caretAtChange;
    setMention(mentionTrigger(text, mentionPosition(text, caretAtChange, selectionEnd.current)));
  };

  // The mention replaces the at sign and the query; the caret goes right after the inserted name
  // and the field keeps the focus (the suggestion took it with the press), so typing goes on.
  const chooseMention = (u: OrgUser) => {
    if (!mention || mention.start < 0) return;
    const r = insertMention(value, mention.start, mention.query, u);
    onChangeText(r.text);
    setMentioned((ids) => (ids.includes(u.id) ? ids : [...ids, u.id]));
    setMention(null);
    selectionEnd.current = r.caret;
    setSelection({ start: r.caret, end: r.caret });
    field.current?.focus();
  };

  const setMode = (toNote: boolean) => {
    setNote(toNote);
    if (!toNote) {
      setMention(null);
      setMentioned([]);
    }
  };

  const addImages = (picked: OutgoingMedia[] | null) => {
    if (picked && picked.length) setAttachments((a) => [...a, ...picked].slice(0, MMS_MAX_IMAGES));
  };

  const attach = () =>
    optionsAlert({
      title: 'Attach Image',
      options: [
        { text: 'Take Photo', onPress: () => void takePhoto(attachments.length).then(addImages) },
        { text: 'Choose from Library', onPress: () => void chooseFromLibrary(attachments.length).then(addImages) },
        { text: 'Cancel', style: 'cancel' },
      ],
    });

  const send = () => {
    if (!canSend) return;
    const ids = note ? mentionsStillInText(mentioned, teammates, value) : [];
    onSend(note ? [] : attachments, note, ids);
    setAttachments([]);
    setMentioned([]);
    setMention(null);
  };

  const modeChip = (isNote: boolean, label: string, Icon: typeof MessageSquare) => {
    const active = note === isNote;
    const tint = isNote ? `${c.semantic.warning}33` : brand.coralTint15;
    return (
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={label}
        accessibilityState={{ selected: active }}
        aria-pressed={active}
        onPress={() => setMode(isNote)}
        style={[styles.modeChip, { backgroundColor: active ? tint : 'transparent' }]}
      >
        <Icon size={13} color={active ? c.text.primary : c.text.helper} />
        <Text size="xs" medium style={{ color: active ? c.text.primary : c.text.helper }}>
          {label}
        </Text>
      </Pressable>
    );
  };

  return (
    <View
      testID="message-composer"
      style={{
        borderTopWidth: note ? 2 : StyleSheet.hairlineWidth,
        borderTopColor: note ? c.semantic.warning : c.border.default,
        backgroundColor: c.bg.page,
      }}
    >
      <View style={styles.modeRow}>
        {modeChip(false, 'Reply', MessageSquare)}
        {modeChip(true, 'Note', StickyNote)}
        {note ? (
          <Text size="xs" style={{ marginLeft: 'auto', color: c.text.helper }}>
            Visible to your team only
          </Text>
        ) : null}
      </View>
      {suggestions.length > 0 ? (
        <View
          accessibilityRole="list"
          accessibilityLabel="Mention a teammate"
          style={[styles.suggestions, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}
        >
          {suggestions.map((u) => (
            <Pressable
              key={u.id}
              accessibilityRole="button"
              accessibilityLabel={`Mention ${mentionDisplayName(u)}`}
              onPress={() => chooseMention(u)}
              style={styles.suggestion}
            >
              <Text size="sm" style={{ color: c.text.primary }}>{`@${mentionDisplayName(u)}`}</Text>
              {u.email ? (
                <Text size="xs" style={{ color: c.text.helper }}>
                  {u.email}
                </Text>
              ) : null}
            </Pressable>
          ))}
        </View>
      ) : null}
      {!note && value.length > 0 ? <SegmentCounter text={value} /> : null}
      {!note && attachments.length > 0 ? (
        <ScrollView horizontal contentContainerStyle={styles.thumbs}>
          {attachments.map((a, i) => (
            <View key={`${a.uri}-${i}`} accessible accessibilityLabel={`Attachment ${i + 1}${a.name ? `, ${a.name}` : ''}`}>
              <Image testID="attachment-thumb" source={{ uri: a.uri }} style={styles.thumb} />
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Remove attachment ${i + 1}`}
                onPress={() => setAttachments((list) => list.filter((_, j) => j !== i))}
                style={styles.remove}
              >
                <X size={12} color="#fff" />
              </Pressable>
            </View>
          ))}
        </ScrollView>
      ) : null}
      <View style={styles.inputRow}>
        {!note ? (
          <Pressable accessibilityRole="button" accessibilityLabel="Attach a file" onPress={attach} style={styles.iconButton}>
            <Paperclip size={20} color={attachments.length ? brand.coral : c.text.helper} />
          </Pressable>
        ) : null}
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Insert template"
          onPress={() => setTemplatesOpen(true)}
          style={styles.iconButton}
        >
          <FileText size={20} color={c.text.helper} />
        </Pressable>
        <TextInput
          ref={field}
          value={value}
          onChange={(e) => changeText(e.nativeEvent.text, caretOf(e))}
          onSelectionChange={(e) => {
            selectionEnd.current = e.nativeEvent.selection.end;
          }}
          selection={selection}
          placeholder={note ? 'Add an internal note… (@ to mention)' : placeholder}
          placeholderTextColor={c.text.disabled}
          accessibilityLabel={note ? 'Internal note' : 'Message'}
          maxLength={MAX_MESSAGE_CHARS}
          multiline
          style={[
            styles.input,
            { color: c.text.primary, borderColor: note ? c.semantic.warning : c.border.input, backgroundColor: c.bg.surface },
          ]}
        />
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={note ? 'Post internal note' : 'Send message'}
          accessibilityState={{ disabled: !canSend, busy: isSending }}
          aria-disabled={!canSend}
          aria-busy={isSending}
          disabled={!canSend}
          onPress={send}
          style={[styles.send, { backgroundColor: canSend ? (note ? c.semantic.warning : brand.coral) : c.bg.surface }]}
        >
          {isSending ? (
            <ActivityIndicator size="small" color="#fff" />
          ) : note ? (
            <StickyNote size={18} color={canSend ? '#fff' : c.text.disabled} />
          ) : (
            <Send size={18} color={canSend ? '#fff' : c.text.disabled} />
          )}
        </Pressable>
      </View>
      <TemplatesSheet
        visible={templatesOpen}
        onClose={() => setTemplatesOpen(false)}
        onPick={(body) => {
          onChangeText(insertTemplate(value, body));
          setTemplatesOpen(false);
        }}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  modeRow: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm, paddingHorizontal: spacing.md, paddingTop: spacing.sm },
  modeChip: { flexDirection: 'row', alignItems: 'center', gap: 4, paddingHorizontal: 10, paddingVertical: 4, borderRadius: radius.full },
  suggestions: { marginHorizontal: spacing.md, borderWidth: StyleSheet.hairlineWidth, borderRadius: radius.md },
  suggestion: { paddingHorizontal: spacing.md, paddingVertical: spacing.sm },
  thumbs: { gap: spacing.sm, paddingHorizontal: spacing.md, paddingTop: spacing.sm },
  thumb: { width: 64, height: 64, borderRadius: radius.md },
  remove: {
    position: 'absolute',
    top: 2,
    right: 2,
    width: 18,
    height: 18,
    borderRadius: 9,
    backgroundColor: 'rgba(0,0,0,0.6)',
    alignItems: 'center',
    justifyContent: 'center',
  },
  inputRow: { flexDirection: 'row', alignItems: 'flex-end', gap: 6, padding: spacing.md },
  iconButton: { width: 36, height: 40, alignItems: 'center', justifyContent: 'center' },
  input: {
    flex: 1,
    minHeight: 40,
    maxHeight: 140,
    borderWidth: 1,
    borderRadius: radius.lg,
    paddingHorizontal: 12,
    paddingVertical: 9,
    fontSize: typography.size.base,
    fontFamily: typography.family.regular,
  },
  send: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
});
