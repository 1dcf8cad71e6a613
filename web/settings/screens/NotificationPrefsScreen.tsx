// "/notification-prefs": which notification types reach this device as push notifications. The
// service resolves each type's effective cell; this screen writes only the user's own overrides.
import { Stack } from 'expo-router';
import React, { useMemo } from 'react';
import { ActivityIndicator, ScrollView, StyleSheet } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';
import { failureText } from '../failures';
import { infoAlert, useAuth } from '../frame';
import {
  CATEGORY_TITLES,
  NOTIFICATION_TYPES,
  SHOWN_CATEGORIES,
  pushSwitchOperable,
  pushSwitchValue,
  setOverrideCell,
  visibleNotificationTypes,
} from '../notificationPrefs';
import { useEffectivePrefs, useUpdateUserPrefs } from '../queries/notificationPrefs';
import { Banner, SettingsSection, SwitchRow } from './parts';

export function NotificationPrefsScreen() {
  const c = useColors();
  const { user } = useAuth();
  const prefs = useEffectivePrefs();
  const save = useUpdateUserPrefs();
  const data = prefs.data;

  const sections = useMemo(() => {
    const visible = visibleNotificationTypes(user, data?.eligibility);
    return SHOWN_CATEGORIES.map((category) => ({
      category,
      types: visible.filter((type) => NOTIFICATION_TYPES[type].category === category),
    })).filter((s) => s.types.length > 0);
  }, [user, data?.eligibility]);

  const toggle = (type: string, value: boolean) => {
    if (!data) return;
    save.mutate(setOverrideCell(data.userOverride, type, 'orvik_push', value), {
      onError: (e) => infoAlert('Save Failed', failureText(e) || 'Could not save preference.'),
    });
  };

  return (
    <ScrollView style={{ flex: 1, backgroundColor: c.bg.page }} contentContainerStyle={styles.content}>
      <Stack.Screen options={{ headerShown: true, title: 'Notifications', headerBackTitle: 'Back' }} />
      <Text variant="helper">
        Push notifications control which alerts buzz your phone. Email and desktop preferences are managed in Quorvel.
      </Text>
      {prefs.isPending ? <ActivityIndicator size="small" color={c.text.helper} /> : null}
      {prefs.isError && !data ? (
        <Banner
          tone="error"
          text="Couldn't load preferences."
          actionLabel="Retry"
          actionAccessibilityLabel="Retry loading notification preferences"
          onAction={() => void prefs.refetch()}
          testID="notification-prefs-error"
        />
      ) : null}
      {data ? (
        <>
          {sections.map(({ category, types }) => (
            <SettingsSection key={category} title={CATEGORY_TITLES[category]} testID={`notification-section-${category}`}>
              {types.map((type, i) => {
                const info = NOTIFICATION_TYPES[type];
                const cell = data.effective?.[type];
                return (
                  <SwitchRow
                    key={type}
                    label={info.label}
                    line={info.description}
                    value={pushSwitchValue(cell)}
                    disabled={save.isPending || !pushSwitchOperable(cell)}
                    accessibilityLabel={`${info.label} push notifications`}
                    onValueChange={(v) => toggle(type, v)}
                    last={i === types.length - 1}
                  />
                );
              })}
            </SettingsSection>
          ))}
          <Text variant="caption">
            For finer control over email and desktop alerts, open Quorvel on the web and visit Profile → Notifications.
          </Text>
        </>
      ) : null}
    </ScrollView>
  );
}

export default NotificationPrefsScreen;

const styles = StyleSheet.create({
  content: { padding: spacing['2xl'], gap: spacing['2xl'], width: '100%', maxWidth: 640, alignSelf: 'center' },
});
