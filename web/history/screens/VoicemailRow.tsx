// One voicemail row and, when expanded, its player, actions and transcript.
import { Download, Pause, Phone, PhoneIncoming, Play, Trash2 } from 'lucide-react-native';
import React from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { formatPhone, relativeTime } from '../../ui/format';
import { useHint } from '../../ui/HiddenHint';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, spacing } from '../../ui/tokens';
import { durationText, playerTimeText, voicemailCallerLabel, type VoicemailMessage } from '../voicemail/rules';
import { SeekBar } from '../voicemail/SeekBar';
import type { VoicemailAudioState } from '../voicemail/useVoicemailAudio';

export function voicemailRowLabel(m: VoicemailMessage, now = Date.now()): string {
  const caller = voicemailCallerLabel(m);
  const parts = [`${m.isRead ? '' : 'Unread '}voicemail from ${caller}`];
  if (m.callerName && m.callerNumber) parts.push(formatPhone(m.callerNumber));
  parts.push(relativeTime(m.recordedAt, { now }), durationText(m.durationSeconds));
  return parts.filter(Boolean).join(', ');
}

export interface PlayerControls extends VoicemailAudioState {
  play: () => void;
  pause: () => void;
  seek: (ms: number) => void;
}

interface RowProps {
  message: VoicemailMessage;
  expanded: boolean;
  onToggle: (id: string) => void;
  onDelete: (message: VoicemailMessage) => void;
  player: PlayerControls | null;
  onCallBack: (number: string) => void;
  onDownload: (id: string) => void;
  /** the time relative times are read against (the list's, so rows stay memoised) */
  now?: number;
}

// Memoised with handlers that take the message: the list moves without re-rendering its rows, and
// only the expanded row follows its player.
export const VoicemailRow = React.memo(function VoicemailRow({
  message: m,
  expanded,
  onToggle,
  onDelete,
  player,
  onCallBack,
  onDownload,
  now,
}: RowProps) {
  const c = useColors();
  const caller = voicemailCallerLabel(m);
  const at = now ?? Date.now();
  const hint = useHint(expanded ? 'Collapses the player' : 'Shows the player and transcript');
  return (
    <View testID={`voicemail-row-${m.id}`} style={[styles.wrap, { borderBottomColor: c.border.default }]}>
      <View style={styles.row}>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={voicemailRowLabel(m, at)}
          {...hint.props}
          aria-expanded={expanded}
          onPress={() => onToggle(m.id)}
          style={styles.main}
        >
          {m.isRead ? (
            <View style={styles.dot} />
          ) : (
            <View accessibilityLabel="Unread" style={[styles.dot, { backgroundColor: product.vorn }]} />
          )}
          <View style={[styles.icon, { backgroundColor: `${product.vorn}20` }]}>
            <PhoneIncoming size={18} color={product.vorn} />
          </View>
          <View style={{ flex: 1 }}>
            <Text numberOfLines={1} semibold={!m.isRead} color={c.text.primary}>
              {caller}
            </Text>
            {m.callerName && m.callerNumber ? <Text variant="helper">{formatPhone(m.callerNumber)}</Text> : null}
          </View>
          <View style={{ alignItems: 'flex-end' }}>
            <Text variant="caption">{relativeTime(m.recordedAt, { now: at })}</Text>
            <Text variant="caption">{durationText(m.durationSeconds)}</Text>
          </View>
          {hint.element}
        </Pressable>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={`Delete voicemail from ${caller}`}
          onPress={() => onDelete(m)}
          style={styles.trash}
        >
          <Trash2 size={18} color={c.text.helper} />
        </Pressable>
      </View>
      {expanded && player ? (
        <View testID="voicemail-panel" style={[styles.panel, { backgroundColor: c.bg.elevated }]}>
          <PlayerBlock message={m} player={player} />
          <View style={styles.actions}>
            {m.callerNumber ? (
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Call back ${caller}`}
                onPress={() => m.callerNumber && onCallBack(m.callerNumber)}
                style={styles.action}
              >
                <Phone size={16} color={c.text.primary} />
                <Text medium>Call Back</Text>
              </Pressable>
            ) : null}
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Download voicemail"
              onPress={() => onDownload(m.id)}
              style={styles.action}
            >
              <Download size={16} color={c.text.primary} />
              <Text medium>Download</Text>
            </Pressable>
          </View>
          <Transcript message={m} />
        </View>
      ) : null}
    </View>
  );
});

function PlayerBlock({ message, player }: { message: VoicemailMessage; player: PlayerControls }) {
  const c = useColors();
  if (player.error) {
    return (
      <Text accessibilityRole="alert" aria-live="polite" color={c.semantic.error} style={{ textAlign: 'center' }}>
        {player.error}
      </Text>
    );
  }
  const duration = player.durationMs > 0 ? player.durationMs : message.durationSeconds * 1000;
  const label = player.isLoading ? 'Loading voicemail' : player.isPlaying ? 'Pause voicemail' : 'Play voicemail';
  return (
    <View style={styles.player}>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={label}
        aria-busy={player.isLoading}
        aria-disabled={player.isLoading}
        disabled={player.isLoading}
        onPress={() => (player.isPlaying ? player.pause() : player.play())}
        style={[styles.play, { backgroundColor: product.vorn }]}
      >
        {player.isLoading ? (
          <ActivityIndicator size="small" color="#FFFFFF" />
        ) : player.isPlaying ? (
          <Pause size={18} color="#FFFFFF" fill="#FFFFFF" />
        ) : (
          <Play size={18} color="#FFFFFF" fill="#FFFFFF" />
        )}
      </Pressable>
      <View style={{ flex: 1 }}>
        <SeekBar
          positionMs={player.positionMs}
          durationMs={duration}
          onSeek={player.seek}
          trackColor={c.border.input}
          fillColor={product.vorn}
          accessibilityLabel="Voicemail position"
        />
        <View style={styles.times}>
          <Text variant="caption">{playerTimeText(player.positionMs)}</Text>
          <Text variant="caption">{playerTimeText(duration)}</Text>
        </View>
      </View>
    </View>
  );
}

function Transcript({ message: m }: { message: VoicemailMessage }) {
  const c = useColors();
  const status = m.transcriptionStatus;
  if (status === undefined || status === 'skipped') return null;
  let body: React.ReactNode;
  if (status === 'completed' && m.transcription) body = <Text color={c.text.body}>{m.transcription}</Text>;
  else if (status === 'failed')
    body = (
      <Text variant="helper" style={{ fontStyle: 'italic' }}>
        Transcription unavailable
      </Text>
    );
  else
    body = (
      <Text variant="helper" style={{ fontStyle: 'italic' }}>
        Transcribing…
      </Text>
    );
  return (
    <View style={{ gap: spacing.xs }}>
      <Text variant="section">TRANSCRIPT</Text>
      {body}
    </View>
  );
}

const styles = StyleSheet.create({
  wrap: { borderBottomWidth: StyleSheet.hairlineWidth },
  row: { flexDirection: 'row', alignItems: 'center', paddingRight: spacing.sm },
  main: { flex: 1, flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingVertical: spacing.md, paddingLeft: spacing.md },
  dot: { width: 8, height: 8, borderRadius: 4 },
  icon: { width: 36, height: 36, borderRadius: 18, alignItems: 'center', justifyContent: 'center' },
  trash: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  panel: { marginHorizontal: spacing.md, marginBottom: spacing.md, padding: spacing.md, borderRadius: radius.lg, gap: spacing.md },
  player: { flexDirection: 'row', alignItems: 'center', gap: spacing.md },
  play: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
  times: { flexDirection: 'row', justifyContent: 'space-between' },
  actions: { flexDirection: 'row', gap: spacing.lg },
  action: { flexDirection: 'row', alignItems: 'center', gap: spacing.xs, minHeight: 44 },
});
