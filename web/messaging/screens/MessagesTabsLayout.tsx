// The Messages tab: a header and swipeable top tabs (SMS, and Fax with the telephony product), or
// a notice without either product. Further tabs join by adding a row to MESSAGES_TABS.
import { MessageSquare } from 'lucide-react-native';
import React from 'react';
import { StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { TabNotice } from '../../ui/kit';
import { screenFocusLayout } from '../../ui/frame/screenFocus';
import { topTabScreenOptions, topTabsNavigator } from '../../ui/frame/topTabs';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, spacing } from '../../ui/tokens';
import { useAuth } from '../frame';

type HasProduct = (p: string) => boolean;

export const MESSAGES_TABS: { name: string; title: string; shown: (has: HasProduct) => boolean }[] = [
  { name: 'sms', title: 'SMS', shown: () => true },
  { name: 'fax', title: 'Fax', shown: (has) => has('vorn') },
];

export default function MessagesTabsLayout() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const TopTabs = topTabsNavigator();
  const { hasProduct } = useAuth();
  const messaging = hasProduct('vorn') || hasProduct('plorn');
  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <View style={[styles.header, { borderBottomColor: c.border.default }]}>
        <Text variant="heading" accessibilityRole="header">
          Messages
        </Text>
      </View>
      {messaging ? (
        <TopTabs screenOptions={topTabScreenOptions(c)} screenLayout={screenFocusLayout}>
          {MESSAGES_TABS.map((t) => (
            <TopTabs.Screen key={t.name} name={t.name} options={{ title: t.title }} redirect={!t.shown(hasProduct)} />
          ))}
        </TopTabs>
      ) : (
        <TabNotice
          icon={<MessageSquare size={36} color={product.plorn} />}
          tintColor={product.plorn}
          title="Messaging Required"
          description="SMS messaging requires a Vorn PBX or Plorn subscription with an assigned phone number."
        />
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  header: { paddingHorizontal: spacing.lg, paddingVertical: spacing.md, borderBottomWidth: StyleSheet.hairlineWidth },
});
