// Home tab: greeting, quick actions into the organisation's products, favourite numbers, the line's
// status with a retry, and the five newest calls from the shared history query.
import { useRouter } from 'expo-router';
import { MessageSquare, Mic, Phone, RefreshCw } from 'lucide-react-native';
import React from 'react';
import { ScrollView, StyleSheet, View } from 'react-native';

import { useRecentCalls } from '../../history';
import { useAuth } from '../../session/AuthProvider';
import { usePreferences } from '../../src/preferences';
import { FavoriteChip, useMakeCallWithGuards, useSipFields } from '../../telephony';
import { useHaptic } from '../../ui/hooks';
import { Card, IconButton } from '../../ui/kit';
import { PullToRefresh, usePullRefresh } from '../../ui/PullToRefresh';
import { over } from '../../ui/contrast';
import { iconOn } from '../../ui/ink';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, semantic, spacing } from '../../ui/tokens';
import { ReliabilityBanner } from '../frame';
import { statusCardModel } from '../sipStatusCard';
import { RecentActivity } from './RecentActivity';

function QuickAction({
  caption,
  label,
  icon,
  bg,
  border,
  onPress,
}: {
  caption: string;
  label: string;
  icon: React.ReactNode;
  bg: string;
  border?: string;
  onPress: () => void;
}) {
  return (
    <View style={styles.action}>
      <IconButton icon={icon} bg={bg} style={border ? { borderColor: border } : undefined} accessibilityLabel={label} onPress={onPress} />
      <Text variant="caption">{caption}</Text>
    </View>
  );
}

function StatusCard() {
  const c = useColors();
  const { user } = useAuth();
  const { sipStatus, sipErrorDetail, retryConnection } = useSipFields('sipStatus', 'sipErrorDetail', 'retryConnection');
  const model = statusCardModel(sipStatus, sipErrorDetail, user?.extensionNumber);
  const tone = semantic[model.tone];
  return (
    <Card>
      <View style={styles.statusRow}>
        <View style={[styles.dot, { backgroundColor: tone }]} />
        <Text semibold color={c.text.primary} style={{ flex: 1 }} testID="home-sip-status">
          {model.label}
        </Text>
        {model.retry ? (
          <IconButton
            icon={
              <View style={styles.retry}>
                <RefreshCw size={14} color={semantic.error} />
                <Text semibold size="sm" color={semantic.error}>
                  Retry
                </Text>
              </View>
            }
            bg="transparent"
            style={styles.retryButton}
            accessibilityLabel="Retry connection"
            onPress={() => void retryConnection()}
          />
        ) : null}
      </View>
      <Text variant="helper" color={model.detail.isError ? semantic.error : undefined} style={{ marginTop: spacing.xs }}>
        {model.detail.text}
      </Text>
    </Card>
  );
}

export default function HomeScreen() {
  const c = useColors();
  const router = useRouter();
  const haptic = useHaptic();
  const { user, hasProduct } = useAuth();
  const { preferences, toggleFavorite } = usePreferences();
  const makeCall = useMakeCallWithGuards();
  const telephony = hasProduct('vorn');
  const messaging = hasProduct('vorn') || hasProduct('plorn');
  const firstName = typeof user?.firstName === 'string' && user.firstName ? user.firstName : 'there';
  const orgName = typeof user?.organizationName === 'string' ? user.organizationName : '';
  // the rows below are the head of this same history entry, so a refresh updates them too
  const history = useRecentCalls(50);
  const pull = usePullRefresh(() => history.refetch());

  return (
    <ScrollView
      style={{ flex: 1, backgroundColor: c.bg.page }}
      contentContainerStyle={styles.page}
      refreshControl={telephony ? <PullToRefresh {...pull} /> : undefined}
    >
      <View>
        <Text variant="heading" accessibilityRole="header">
          {`Hello, ${firstName}`}
        </Text>
        {orgName ? <Text variant="caption">{orgName}</Text> : null}
      </View>

      <ReliabilityBanner />

      <View style={styles.section}>
        <Text variant="section" style={styles.sectionTitle}>
          QUICK ACTIONS
        </Text>
        <View style={styles.actions}>
          {telephony ? (
            <QuickAction
              caption="Calls"
              label="Open calls"
              icon={<Phone size={20} color={iconOn(brand.coral, over(brand.coralTint15, c.bg.page))} />}
              bg={brand.coralTint15}
              onPress={() => router.push('/calls/dialpad')}
            />
          ) : null}
          {messaging ? (
            <QuickAction
              caption="Message"
              label="Open messages"
              icon={<MessageSquare size={20} color={iconOn(c.product.plorn, over(`${c.product.plorn}18`, c.bg.page))} />}
              bg={`${c.product.plorn}18`}
              border={`${c.product.plorn}33`}
              onPress={() => router.push('/(tabs)/messages/sms')}
            />
          ) : null}
          {telephony ? (
            <QuickAction
              caption="Voicemail"
              label="Open voicemail"
              icon={<Mic size={20} color={c.text.body} />}
              bg={c.bg.elevated}
              onPress={() => router.push('/(tabs)/calls/voicemail')}
            />
          ) : null}
        </View>
      </View>

      {preferences.favorites.length > 0 ? (
        <View style={styles.section}>
          <Text variant="section" style={styles.sectionTitle}>
            FAVORITES
          </Text>
          <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={{ gap: spacing.sm }}>
            {preferences.favorites.map((n) => (
              <FavoriteChip
                key={n}
                number={n}
                onPress={() => void makeCall(n)}
                onLongPress={() => {
                  haptic.ui('medium');
                  toggleFavorite(n);
                }}
              />
            ))}
          </ScrollView>
        </View>
      ) : null}

      {telephony ? <StatusCard /> : null}
      {telephony ? <RecentActivity /> : null}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  page: { padding: spacing['2xl'], gap: spacing['2xl'] },
  section: { gap: spacing.sm },
  sectionTitle: { letterSpacing: 1 },
  actions: { flexDirection: 'row', gap: 20 },
  action: { alignItems: 'center', gap: spacing.xs },
  statusRow: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm },
  dot: { width: 8, height: 8, borderRadius: 4 },
  retry: { flexDirection: 'row', alignItems: 'center', gap: 4 },
  retryButton: { width: 'auto' as unknown as number, minWidth: 44, paddingHorizontal: spacing.sm, borderWidth: 0 },
});
