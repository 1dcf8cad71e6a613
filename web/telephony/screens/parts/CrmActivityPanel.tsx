// The caller's CRM record on the in-call screen: open follow-ups, recent notes, and adding either.
import { CheckSquare, Clock, StickyNote } from 'lucide-react-native';
import React, { useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, TextInput, View } from 'react-native';

import { useHaptic } from '../../../ui/hooks';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { spacing, typography } from '../../../ui/tokens';
import { useCreateCrmNote, useCreateCrmTask, useCrmActivity, type CrmTask } from '../../crm/crm';
import type { CallerEnrichment } from '../../callerId/callerHooks';

/** A date of the panel: month and day this year, with the year otherwise; nothing when unreadable. */
export function crmDate(value: string | undefined, now = new Date()): string | null {
  if (!value) return null;
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return null;
  try {
    const sameYear = d.getFullYear() === now.getFullYear();
    return d.toLocaleDateString(
      undefined,
      sameYear ? { month: 'short', day: 'numeric' } : { month: 'short', day: 'numeric', year: 'numeric' },
    );
  } catch {
    return d.toISOString().slice(0, 10);
  }
}

export const openCrmTasks = (tasks: CrmTask[]) => tasks.filter((t) => (t.status ?? '').toLowerCase() !== 'completed').slice(0, 3);

type Mode = 'note' | 'task' | null;

export function CrmActivityPanel({ payload }: { payload: CallerEnrichment | null | undefined }) {
  const c = useColors();
  const haptic = useHaptic();
  const activity = useCrmActivity(payload);
  const note = useCreateCrmNote(activity.ref);
  const task = useCreateCrmTask(activity.ref);
  const [mode, setMode] = useState<Mode>(null);
  const [text, setText] = useState('');
  const [failed, setFailed] = useState(false);

  if (!activity.ref || activity.isError) return null;
  const tasks = openCrmTasks(activity.data?.tasks ?? []);
  const notes = (activity.data?.notes ?? []).slice(0, 3);
  const saving = mode === 'note' ? note.isPending : task.isPending;
  const open = (m: Mode) => {
    haptic.callControl('light');
    setMode(m);
    setText('');
    setFailed(false);
  };
  const save = () => {
    const value = text.trim();
    if (!value || saving) return;
    haptic.callControl('light');
    const done = {
      onSuccess: () => {
        setMode(null);
        setText('');
        setFailed(false);
      },
      onError: () => {
        haptic.callControl('heavy');
        setFailed(true);
      },
    };
    if (mode === 'note') note.mutate(value, done);
    else task.mutate({ title: value }, done);
  };

  return (
    <View testID="crm-activity-panel" style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
      <View style={styles.row}>
        <StickyNote size={16} color={c.text.primary} />
        <Text semibold color={c.text.primary} style={{ flex: 1 }}>
          CRM Activity
        </Text>
        {activity.isLoading ? <ActivityIndicator size="small" /> : null}
      </View>
      {tasks.map((t) => (
        <View key={t.id} style={styles.item}>
          <CheckSquare size={14} color={c.semantic.warning} />
          <View style={{ flex: 1 }}>
            <Text numberOfLines={2} color={c.text.primary}>
              {t.title}
            </Text>
            {crmDate(t.dueAt) ? (
              <View style={styles.row}>
                <Clock size={12} color={c.text.helper} />
                <Text size={typography.size.xs} color={c.text.helper}>{`Due ${crmDate(t.dueAt)}`}</Text>
              </View>
            ) : null}
          </View>
        </View>
      ))}
      {notes.map((n) => {
        const meta = [n.author, crmDate(n.createdAt)].filter(Boolean).join(' \u00b7 ');
        return (
          <View key={n.id} style={styles.item}>
            <StickyNote size={14} color={c.text.helper} />
            <View style={{ flex: 1 }}>
              <Text numberOfLines={3} color={c.text.primary}>
                {n.body}
              </Text>
              {meta ? (
                <Text size={typography.size.xs} color={c.text.helper}>
                  {meta}
                </Text>
              ) : null}
            </View>
          </View>
        );
      })}
      {!activity.isLoading && !tasks.length && !notes.length && !mode ? <Text variant="helper">No notes or follow-ups yet.</Text> : null}
      {mode ? (
        <View style={{ gap: spacing.sm }}>
          <TextInput
            autoFocus
            multiline={mode === 'note'}
            value={text}
            onChangeText={setText}
            placeholder={mode === 'note' ? 'Add a note\u2026' : 'Follow-up title\u2026'}
            accessibilityLabel={mode === 'note' ? 'CRM note text' : 'CRM follow-up title'}
            style={[styles.input, { borderColor: c.border.input, color: c.text.primary }, mode === 'note' ? { minHeight: 64 } : null]}
          />
          {failed ? (
            <Text accessibilityRole="alert" aria-live="polite" size={typography.size.sm} color={c.semantic.error}>
              {mode === 'note' ? "Couldn't save note. Try again." : "Couldn't create follow-up. Try again."}
            </Text>
          ) : null}
          <View style={styles.row}>
            <Pressable accessibilityRole="button" onPress={() => open(null)} style={[styles.button, { borderColor: c.border.input }]}>
              <Text color={c.text.primary}>Cancel</Text>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              aria-disabled={!text.trim() || saving}
              aria-busy={saving}
              disabled={!text.trim() || saving}
              onPress={save}
              style={[styles.button, { borderColor: c.border.input, opacity: !text.trim() ? 0.5 : 1 }]}
            >
              {saving ? (
                <ActivityIndicator size="small" />
              ) : (
                <Text semibold color={c.text.primary}>
                  {mode === 'note' ? 'Save Note' : 'Create'}
                </Text>
              )}
            </Pressable>
          </View>
        </View>
      ) : (
        <View style={styles.row}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Add CRM note"
            onPress={() => open('note')}
            style={[styles.button, { borderColor: c.border.input }]}
          >
            <Text color={c.text.primary}>Note</Text>
          </Pressable>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Add CRM follow-up task"
            onPress={() => open('task')}
            style={[styles.button, { borderColor: c.border.input }]}
          >
            <Text color={c.text.primary}>Follow-up</Text>
          </Pressable>
        </View>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  card: { marginHorizontal: spacing.lg, borderRadius: 16, borderWidth: 1, padding: spacing.md, gap: spacing.sm },
  row: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm },
  item: { flexDirection: 'row', alignItems: 'flex-start', gap: spacing.sm },
  input: { borderWidth: 1, borderRadius: 10, paddingHorizontal: 10, paddingVertical: 8, fontSize: typography.size.base },
  button: { flex: 1, minHeight: 40, borderWidth: 1, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
});
