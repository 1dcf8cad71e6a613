// Home's five newest calls, read from the shared history query, in its four states.
import { useRouter } from 'expo-router';
import { AlertCircle, HelpCircle, Phone, PhoneIncoming, PhoneMissed, PhoneOff, PhoneOutgoing } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import {
  CallRoutingNote,
  cdrRemoteParty,
  cdrRoutingNote,
  origCallerLookupKey,
  RECENTS_ROW_LABEL,
  recentsRowKind,
  useRecentCalls,
  type CdrRecord,
  type RecentsRowKind,
} from '../../history';
import { formatCallEndpoint, useContactName } from '../../telephony';
import { formatPhone, relativeTime } from '../../ui/format';
import { Button, EmptyState } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, spacing, type Palette } from '../../ui/tokens';

const ROWS = 5;

function kindLook(kind: RecentsRowKind, c: Palette): { Icon: typeof Phone; color: string } {
  switch (kind) {
    case 'declined':
      return { Icon: PhoneOff, color: c.text.helper };
    case 'missed':
      return { Icon: PhoneMissed, color: c.semantic.error };
    case 'blocked':
      return { Icon: PhoneOff, color: c.semantic.error };
    case 'outbound':
      return { Icon: PhoneOutgoing, color: c.product.vorn };
    case 'unclassified':
      return { Icon: HelpCircle, color: c.text.helper };
    case 'inbound':
      return { Icon: PhoneIncoming, color: c.semantic.success };
  }
}

function RecentRow({ record, last }: { record: CdrRecord; last: boolean }) {
  const c = useColors();
  const router = useRouter();
  const kind = recentsRowKind(record);
  const { Icon, color } = kindLook(kind, c);
  const party = cdrRemoteParty(record);
  const { name } = useContactName(party);
  const { name: origName } = useContactName(origCallerLookupKey(record.origCaller));
  const numberLabel = formatCallEndpoint(party, { formatNumber: formatPhone, fallback: 'Unknown caller' });
  const note = cdrRoutingNote(record, { origCallerName: origName });
  const when = relativeTime(record.callDate);
  const label = `${RECENTS_ROW_LABEL[kind]} call ${name ?? numberLabel}, ${when}${note ? `, ${note}` : ''}`;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={() => router.push({ pathname: '/calls/[id]', params: { id: record.id } })}
      style={({ pressed }) => [
        styles.row,
        !last ? { borderBottomWidth: StyleSheet.hairlineWidth, borderBottomColor: c.border.default } : null,
        { opacity: pressed ? 0.7 : 1 },
      ]}
    >
      <View style={[styles.tile, { backgroundColor: `${color}18` }]}>
        <Icon size={14} color={color} />
      </View>
      <View style={{ flex: 1, gap: 1 }}>
        <Text size="sm" color={c.text.primary} numberOfLines={1}>
          {name ?? numberLabel}
        </Text>
        <CallRoutingNote note={note} style={{ marginTop: 1 }} />
        {name ? (
          <Text variant="caption" numberOfLines={1}>
            {numberLabel}
          </Text>
        ) : null}
      </View>
      <Text variant="caption">{when}</Text>
    </Pressable>
  );
}

export function RecentActivity() {
  const c = useColors();
  const router = useRouter();
  const history = useRecentCalls(50);
  const records = history.data?.records ?? [];
  const retry = () => void history.refetch();

  let body: React.ReactNode;
  if (history.isError) {
    body = (
      <EmptyState
        icon={<AlertCircle size={32} color={c.semantic.error} />}
        tintColor={c.semantic.error}
        title="Couldn't load recent activity"
        description="Something went wrong loading your recent calls."
        onRetry={retry}
        retrying={history.isFetching}
      />
    );
  } else if (records.length > 0) {
    const head = records.slice(0, ROWS);
    body = (
      <View style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
        {head.map((r, i) => (
          <RecentRow key={r.id} record={r} last={i === head.length - 1} />
        ))}
      </View>
    );
  } else if (history.data?.degraded) {
    body = (
      <EmptyState
        icon={<AlertCircle size={32} color={c.semantic.warning} />}
        tintColor={c.semantic.warning}
        title="Call history temporarily unavailable"
        description="We can't reach your phone system right now."
        onRetry={retry}
        retrying={history.isFetching}
      />
    );
  } else {
    body = (
      <View style={styles.empty}>
        <Phone size={28} color={brand.coral} />
        <Text semibold color={c.text.primary}>
          No recent calls
        </Text>
        <Text variant="helper" style={{ textAlign: 'center' }}>
          Calls from all your devices will appear here.
        </Text>
        <Button label="Open dialpad" variant="secondary" size="sm" onPress={() => router.push('/calls/dialpad')} />
      </View>
    );
  }

  return (
    <View style={{ gap: spacing.sm }}>
      <Text variant="section" style={{ letterSpacing: 1 }}>
        RECENT ACTIVITY
      </Text>
      {body}
    </View>
  );
}

const styles = StyleSheet.create({
  card: { borderRadius: radius.xl, borderWidth: 1, overflow: 'hidden' },
  row: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingHorizontal: spacing.lg, paddingVertical: spacing.md },
  tile: { width: 30, height: 30, borderRadius: 15, alignItems: 'center', justifyContent: 'center' },
  empty: { alignItems: 'center', gap: spacing.sm, paddingVertical: spacing.lg },
});
