// One call: who, when, how long, call back or text, and for a recorded call its recording,
// transcript and follow-ups.
import { useLocalSearchParams, useRouter } from 'expo-router';
import { ChevronLeft, MessageSquare, Phone, Star } from 'lucide-react-native';
import React from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { infoAlert } from '../../ui/alerts';
import { useHaptic } from '../../ui/hooks';
import { legible } from '../../ui/contrast';
import { iconOn, onWhite } from '../../ui/ink';
import { EmptyState } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, product, radius, spacing, typography } from '../../ui/tokens';
import { detailsDurationText, directionLabel, sanitizeCallRouteId } from '../callFacts';
import { callerNameProvenance, formatCallType, parseTimeValue } from '../frame';
import { useCallRecord } from '../queries/calls';
import { useCallInsights } from '../queries/insights';
import { useHasSendFromNumber } from '../queries/sendFrom';
import { RECENTS_ROW_LABEL, recentsRowKind } from '../rowKind';
import { OrvikApiError, useMakeCallWithGuards, usePreferences, useSip } from '../services';
import type { CdrRecord } from '../types';
import { CallFollowUpsPanel } from './CallFollowUpsPanel';
import { CallRecordingPanel } from './CallRecordingPanel';
import { CallRoutingNote, CarrierBlockedNotice, LineTypeBadge, RowKindTile, useRowKindColor } from './callPieces';
import { useCallerLine } from './useCallerLine';

function BackButton() {
  const c = useColors();
  const router = useRouter();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel="Back"
      onPress={() => (router.canGoBack() ? router.back() : router.replace('/calls/recents'))}
      style={styles.headerButton}
    >
      <ChevronLeft size={24} color={c.text.primary} />
    </Pressable>
  );
}

function callDateText(value: string): string {
  const t = parseTimeValue(value);
  if (t === null) return '';
  return new Date(t).toLocaleString(undefined, {
    weekday: 'short',
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
  });
}

function FactRow({ label, value, last }: { label: string; value: string; last?: boolean }) {
  const c = useColors();
  return (
    <View style={[styles.fact, last ? null : { borderBottomWidth: StyleSheet.hairlineWidth, borderBottomColor: c.border.default }]}>
      <Text variant="helper">{label}</Text>
      <Text color={c.text.primary} style={{ flexShrink: 1, textAlign: 'right' }}>
        {value}
      </Text>
    </View>
  );
}

function Details({ record }: { record: CdrRecord }) {
  const c = useColors();
  const haptic = useHaptic();
  const router = useRouter();
  const { callState } = useSip();
  const makeCall = useMakeCallWithGuards();
  const { isFavorite, toggleFavorite } = usePreferences();
  const canText = useHasSendFromNumber();
  const kind = recentsRowKind(record);
  const kindColor = useRowKindColor(kind);
  const { remote, numberLabel, display, note } = useCallerLine(record);
  const recorded = record.recordingPath != null;
  const insights = useCallInsights(record.id, recorded);
  const accessDenied = insights.error instanceof OrvikApiError && insights.error.statusCode === 403;
  const sentiment = insights.data ? insights.data.sentiment?.label : accessDenied ? undefined : (record.sentimentLabel ?? undefined);
  const provenance = callerNameProvenance(display.nameSource, record.callerNameSource);
  const inCall = callState !== 'idle';
  const favourite = remote ? isFavorite(remote) : false;
  const firstPart = kind === 'declined' || kind === 'missed' || kind === 'blocked' ? RECENTS_ROW_LABEL[kind] : directionLabel(record);
  const badge = [firstPart, formatCallType(record.callType, 'Call')].filter(Boolean).join(' \u00B7 ');
  const name = display.name ?? numberLabel;

  const callBack = () => {
    if (inCall) return;
    if (!remote) {
      infoAlert('No number', 'This call has no number to dial back.');
      return;
    }
    void makeCall(remote);
  };

  return (
    <>
      <View style={styles.header}>
        <BackButton />
        <Text variant="heading" accessibilityRole="header" style={{ flex: 1, fontSize: typography.size.xl }}>
          Call Details
        </Text>
        {remote ? (
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={favourite ? 'Remove from favorites' : 'Add to favorites'}
            aria-pressed={favourite}
            aria-selected={favourite}
            onPress={() => {
              haptic.ui('light');
              toggleFavorite(remote);
            }}
            style={styles.headerButton}
          >
            <Star
              size={22}
              color={favourite ? iconOn(c.semantic.favorite, c.bg.page) : c.text.helper}
              fill={favourite ? iconOn(c.semantic.favorite, c.bg.page) : 'transparent'}
            />
          </Pressable>
        ) : null}
      </View>
      <ScrollView contentContainerStyle={{ paddingBottom: spacing['3xl'] }}>
        <View style={styles.hero}>
          <RowKindTile kind={kind} size={72} iconSize={32} />
          <Text semibold color={c.text.primary} style={{ fontSize: typography.size.xl, textAlign: 'center' }}>
            {name}
          </Text>
          <CallRoutingNote note={note} size="hero" />
          {display.name ? <Text variant="helper">{numberLabel}</Text> : null}
          {display.geoLabel || display.lineTypeLabel ? (
            <View style={{ flexDirection: 'row', alignItems: 'center', gap: 6 }}>
              {display.geoLabel ? <Text variant="helper">{display.geoLabel}</Text> : null}
              <LineTypeBadge label={display.lineTypeLabel} />
            </View>
          ) : null}
          <Text semibold testID="call-kind-badge" color={legible(kindColor, c.bg.page)} size="sm">
            {badge}
          </Text>
        </View>
        <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
          <FactRow label="Date" value={callDateText(record.callDate)} />
          <FactRow label="Duration" value={detailsDurationText(record.billsec)} />
          {provenance ? <FactRow label="Caller name from" value={provenance} /> : null}
          {recorded ? <FactRow label="Recording" value="Recorded" /> : null}
          {sentiment ? <FactRow label="Sentiment" value={sentiment} /> : null}
          <FactRow label="Call ID" value={record.callId ?? record.id} last />
        </View>
        <CarrierBlockedNotice metadata={record.metadata} />
        <View style={styles.actions}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Call Back"
            aria-disabled={inCall}
            disabled={inCall}
            onPress={callBack}
            style={[styles.action, { backgroundColor: inCall ? `${product.vorn}60` : onWhite(product.vorn) }]}
          >
            <Phone size={18} color="#FFFFFF" />
            <Text semibold color="#FFFFFF">
              Call Back
            </Text>
          </Pressable>
          {remote && canText ? (
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Send SMS"
              onPress={() => {
                haptic.ui('light');
                router.push({ pathname: '/new-message', params: { to: remote } });
              }}
              style={[styles.action, { backgroundColor: onWhite(brand.coral) }]}
            >
              <MessageSquare size={18} color="#FFFFFF" />
              <Text semibold color="#FFFFFF">
                Send SMS
              </Text>
            </Pressable>
          ) : null}
        </View>
        {recorded ? (
          <View style={{ paddingHorizontal: spacing.lg, gap: 16 }}>
            <CallRecordingPanel
              uniqueid={record.id}
              insights={insights.data}
              userIsCaller={record.direction === 'outbound'}
              remotePartyLabel={name}
              callActive={inCall}
              accessDenied={accessDenied}
            />
            <CallFollowUpsPanel uniqueid={record.id} />
          </View>
        ) : null}
      </ScrollView>
    </>
  );
}

export default function CallDetailsScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const router = useRouter();
  const params = useLocalSearchParams<{ id?: string | string[] }>();
  const id = sanitizeCallRouteId(params.id);
  const { cached, query } = useCallRecord(id);
  const record = cached ?? query.data?.record ?? null;

  let content: React.ReactNode;
  if (record) {
    content = <Details record={record} />;
  } else if (id && query.isFetching && !query.data) {
    content = (
      <>
        <View style={styles.header}>
          <BackButton />
        </View>
        <View style={styles.center}>
          <ActivityIndicator accessibilityLabel="Loading call details" aria-label="Loading call details" color={c.text.helper} />
        </View>
      </>
    );
  } else if (id && (query.isError || query.data?.degraded)) {
    content = (
      <View style={styles.center}>
        <EmptyState
          title="Couldn't load this call"
          description={query.data?.degraded ? "We can't reach your phone system right now." : 'Check your connection and try again.'}
          tintColor={product.vorn}
          onRetry={() => void query.refetch()}
          retrying={query.isFetching}
        />
      </View>
    );
  } else {
    content = (
      <View style={styles.center}>
        <EmptyState
          title="Call not found"
          description="This call isn't in your call history."
          tintColor={product.vorn}
          ctaLabel="Back"
          ctaOnPress={() => (router.canGoBack() ? router.back() : router.replace('/calls/recents'))}
        />
      </View>
    );
  }
  return <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>{content}</View>;
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: spacing.sm, paddingVertical: spacing.sm, gap: spacing.xs },
  headerButton: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  hero: { alignItems: 'center', gap: 6, paddingHorizontal: spacing.lg, paddingVertical: spacing.xl },
  card: { marginHorizontal: 16, borderRadius: radius.lg, borderWidth: StyleSheet.hairlineWidth, paddingHorizontal: 16 },
  fact: { flexDirection: 'row', justifyContent: 'space-between', gap: spacing.md, paddingVertical: 12 },
  actions: { flexDirection: 'row', gap: spacing.md, padding: 16 },
  action: {
    flex: 1,
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: spacing.sm,
    paddingVertical: 12,
    borderRadius: radius.lg,
  },
});
