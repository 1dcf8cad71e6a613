// Under a recorded call's details: the player with its progress, the summary and the transcript
// with speaker names.
import { Pause, Play } from 'lucide-react-native';
import React, { useEffect, useMemo, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View, type GestureResponderEvent } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, product, radius, semantic, spacing, typography } from '../../ui/tokens';
import { useCallRecordingAudio } from '../recording/useCallRecordingAudio';
import { clockText, createSpeakerLabeler } from '../speakers';
import type { CallInsights, TranscriptSegment } from '../types';

export interface CallRecordingPanelProps {
  uniqueid: string;
  insights: CallInsights | undefined;
  userIsCaller: boolean;
  remotePartyLabel: string;
  callActive: boolean;
  accessDenied: boolean;
}

export const RECORDING_ACCESS_DENIED = "You don't have access to this recording.";

function Section({ label, children }: { label: string; children: React.ReactNode }) {
  const c = useColors();
  return (
    <View style={{ gap: spacing.sm }}>
      <Text variant="section" style={{ textTransform: 'uppercase' }}>
        {label}
      </Text>
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>{children}</View>
    </View>
  );
}

function Player(props: CallRecordingPanelProps) {
  const c = useColors();
  const audio = useCallRecordingAudio(props.uniqueid);
  const [barWidth, setBarWidth] = useState(0);
  const { isPlaying, pause } = audio;

  // A call that starts while the recording plays takes the audio at once.
  useEffect(() => {
    if (props.callActive && isPlaying) void pause();
  }, [props.callActive, isPlaying, pause]);

  const masterSeconds = props.insights?.scope === 'master' ? props.insights.durationSeconds : undefined;
  const durationMs = audio.durationMs > 0 ? audio.durationMs : typeof masterSeconds === 'number' ? masterSeconds * 1000 : 0;
  const progress = durationMs > 0 ? Math.min(1, audio.positionMs / durationMs) : 0;
  const blocked = props.callActive || props.accessDenied;
  const disabled = audio.isLoading || blocked;
  const label = audio.isLoading ? 'Loading recording' : audio.isPlaying ? 'Pause recording' : 'Play recording';

  let note: { text: string; error: boolean } | null = null;
  if (audio.error) note = { text: audio.error, error: true };
  else if (props.accessDenied) note = { text: RECORDING_ACCESS_DENIED, error: true };
  else if (props.callActive) note = { text: 'Playback is unavailable during a call.', error: false };
  else if (audio.scope === 'segments') note = { text: 'Only the parts of this call you were on are played.', error: false };

  const seekTo = (e: GestureResponderEvent) => {
    if (durationMs <= 0 || barWidth <= 0 || disabled) return;
    // Native press events carry locationX; on the web the press is a click with offsetX (the track
    // and its fill start at the bar's left edge, so either target gives the same distance).
    const native = e.nativeEvent as { locationX?: number; offsetX?: number };
    const x = typeof native.locationX === 'number' ? native.locationX : native.offsetX;
    if (typeof x !== 'number' || !Number.isFinite(x)) return;
    void audio.seek((Math.min(Math.max(x, 0), barWidth) / barWidth) * durationMs);
  };

  return (
    <View style={{ gap: spacing.sm }}>
      <View style={{ flexDirection: 'row', alignItems: 'center', gap: spacing.md }}>
        <Pressable
          testID="recording-play"
          accessibilityRole="button"
          accessibilityLabel={label}
          aria-busy={audio.isLoading}
          aria-disabled={disabled}
          disabled={disabled}
          onPress={() => void (audio.isPlaying ? audio.pause() : audio.play())}
          style={[styles.play, { backgroundColor: blocked ? `${product.vorn}60` : product.vorn }]}
        >
          {audio.isLoading ? (
            <ActivityIndicator size="small" color="#FFFFFF" />
          ) : audio.isPlaying ? (
            <Pause size={18} color="#FFFFFF" fill="#FFFFFF" />
          ) : (
            <Play size={18} color="#FFFFFF" fill="#FFFFFF" />
          )}
        </Pressable>
        <View style={{ flex: 1, gap: 4 }}>
          <Pressable
            testID="recording-progress"
            accessibilityRole="adjustable"
            accessibilityLabel="Recording position"
            aria-valuemin={0}
            aria-valuemax={Math.round(durationMs / 1000)}
            aria-valuenow={Math.round(audio.positionMs / 1000)}
            onLayout={(e) => setBarWidth(e.nativeEvent.layout.width)}
            onPress={seekTo}
            style={{ paddingVertical: 6 }}
          >
            <View style={[styles.track, { backgroundColor: c.bg.elevated }]}>
              <View style={[styles.fill, { width: `${progress * 100}%`, backgroundColor: product.vorn }]} />
            </View>
          </Pressable>
          <View style={{ flexDirection: 'row', justifyContent: 'space-between' }}>
            <Text variant="caption" testID="recording-position">
              {durationMs > 0 ? clockText(audio.positionMs / 1000) : '--:--'}
            </Text>
            <Text variant="caption" testID="recording-duration">
              {durationMs > 0 ? clockText(durationMs / 1000) : '--:--'}
            </Text>
          </View>
        </View>
      </View>
      {note ? (
        <Text variant="caption" accessibilityLiveRegion="polite" aria-live="polite" color={note.error ? semantic.error : undefined}>
          {note.text}
        </Text>
      ) : null}
    </View>
  );
}

function Transcript({
  insights,
  userIsCaller,
  remotePartyLabel,
}: Pick<CallRecordingPanelProps, 'userIsCaller' | 'remotePartyLabel'> & { insights: CallInsights }) {
  const c = useColors();
  const segments = useMemo(
    () =>
      (insights.transcript?.segments ?? []).filter(
        (s): s is TranscriptSegment => !!s && typeof s.text === 'string' && s.text.trim() !== '',
      ),
    [insights.transcript],
  );
  const labeler = useMemo(
    () => createSpeakerLabeler(segments, { userIsCaller, remotePartyLabel }),
    [segments, userIsCaller, remotePartyLabel],
  );
  if (insights.status === 'pending' || insights.status === 'processing') {
    return (
      <Section label="Transcript">
        <View style={{ flexDirection: 'row', alignItems: 'center', gap: spacing.sm }} accessibilityLiveRegion="polite" aria-live="polite">
          <ActivityIndicator size="small" color={c.text.helper} />
          <Text variant="helper">Transcribing…</Text>
        </View>
      </Section>
    );
  }
  if (insights.status === 'failed') {
    return (
      <Section label="Transcript">
        <Text variant="helper" style={{ fontStyle: 'italic' }}>
          Transcript unavailable
        </Text>
      </Section>
    );
  }
  if (insights.status !== 'completed') return null;
  const partial = insights.scope === 'segments' && insights.coversWholeCall !== true;
  const fallback = (insights.transcript?.text ?? '').trim();
  if (segments.length === 0 && !fallback) return null;
  return (
    <Section label="Transcript">
      {partial ? (
        <Text variant="caption" style={{ marginBottom: spacing.sm }}>
          Showing only the parts of this call you were on.
        </Text>
      ) : null}
      {segments.length === 0 ? (
        <Text>{fallback}</Text>
      ) : (
        segments.map((s, i) => {
          const speaker = labeler(s.speaker);
          const turn = i === 0 || s.speaker !== segments[i - 1].speaker;
          return (
            <View key={i} testID="transcript-segment" style={{ marginTop: turn && i > 0 ? spacing.md : 2 }}>
              {speaker && turn ? (
                <Text semibold size="sm" color={speaker === 'You' ? brand.coral : c.text.primary}>
                  {speaker}
                </Text>
              ) : null}
              <View style={{ flexDirection: 'row', gap: spacing.sm }}>
                <Text variant="caption" style={{ width: 36, fontVariant: ['tabular-nums'] }}>
                  {clockText(s.start)}
                </Text>
                <Text style={{ flex: 1, fontSize: typography.size.sm }}>{s.text.trim()}</Text>
              </View>
            </View>
          );
        })
      )}
    </Section>
  );
}

export function CallRecordingPanel(props: CallRecordingPanelProps) {
  const summary = (props.insights?.summary ?? '').trim();
  return (
    <View style={{ gap: 16 }}>
      <Section label="Recording">
        <Player {...props} />
      </Section>
      {summary ? (
        <Section label="Summary">
          <Text>{summary}</Text>
        </Section>
      ) : null}
      {props.insights?.transcript ? (
        <Transcript insights={props.insights} userIsCaller={props.userIsCaller} remotePartyLabel={props.remotePartyLabel} />
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  card: { borderRadius: radius.lg, borderWidth: StyleSheet.hairlineWidth, padding: 16 },
  play: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
  track: { height: 4, borderRadius: 2, overflow: 'hidden' },
  fill: { height: 4 },
});
