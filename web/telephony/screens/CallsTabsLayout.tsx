// The Calls tab: a header and four swipeable top tabs, or a notice without the telephony product.
import { Phone } from 'lucide-react-native';
import React from 'react';
import { StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { useAuth } from '../../session/AuthProvider';
import { TabNotice } from '../../ui/kit';
import { screenFocusLayout } from '../../ui/frame/screenFocus';
import { topTabScreenOptions, topTabsNavigator } from '../../ui/frame/topTabs';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, spacing } from '../../ui/tokens';

export const CALLS_TABS = [
  { name: 'dialpad', title: 'Dialpad' },
  { name: 'recents', title: 'Recents' },
  { name: 'contacts', title: 'Contacts' },
  { name: 'voicemail', title: 'Voicemail' },
] as const;

export function CallsTabsLayout() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const TopTabs = topTabsNavigator();
  const { hasProduct } = useAuth();
  const telephony = hasProduct('vorn');
  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <View style={[styles.header, { borderBottomColor: c.border.default }]}>
        <Text variant="heading" accessibilityRole="header">
          Calls
        </Text>
      </View>
      {telephony ? (
        <TopTabs screenOptions={topTabScreenOptions(c)} screenLayout={screenFocusLayout}>
          {CALLS_TABS.map((t) => (
            <TopTabs.Screen key={t.name} name={t.name} options={{ title: t.title }} />
          ))}
        </TopTabs>
      ) : (
        <TabNotice
          icon={<Phone size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="Vorn Required"
          description="VoIP calling, voicemail, and contacts are included with the Vorn plan."
        />
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  header: { paddingHorizontal: spacing.lg, paddingVertical: spacing.md, borderBottomWidth: StyleSheet.hairlineWidth },
});
