import { useRouter } from 'expo-router';
import React, { useState } from 'react';
import { Linking, Pressable, StyleSheet, TextInput, View } from 'react-native';

import { Button, Card } from '../../ui/kit';
import { hitArea } from '../../ui/hitArea';
import { inkFor } from '../../ui/ink';
import { OfflineBanner } from '../../ui/OfflineBanner';
import { TabletColumn } from '../../ui/TabletColumn';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { semantic, spacing, typography } from '../../ui/tokens';
import { useAuth } from '../AuthProvider';
import { buildConfig } from '../frame';
import { userFacingErrorMessage } from '../request';

export const DELETE_CONFIRMATION_WORD = 'DELETE';
export const SUPPORT_EMAIL = `support@${buildConfig.serviceDomain}`;

export const deleteConfirmed = (text: string): boolean => text.trim() === DELETE_CONFIRMATION_WORD;

export default function DeleteAccountScreen() {
  const { deleteAccount } = useAuth();
  const router = useRouter();
  const colors = useColors();
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const confirmed = deleteConfirmed(confirmation);

  async function onDelete() {
    setBusy(true);
    setFailure(null);
    try {
      await deleteAccount();
      router.replace('/(auth)/login');
    } catch (e) {
      setFailure(userFacingErrorMessage(e, 'Failed to delete account. Please try again.'));
      setBusy(false);
    }
  }

  return (
    <View style={[styles.page, { backgroundColor: colors.bg.page }]}>
      <OfflineBanner />
      <View style={[styles.header, { borderBottomColor: colors.border.default }]}>
        <Pressable accessibilityRole="button" accessibilityLabel="Back" onPress={() => router.back()} style={hitArea(8)}>
          <Text style={{ color: colors.text.primary, fontSize: typography.size.xl }}>←</Text>
        </Pressable>
        <Text semibold size="lg" style={{ color: colors.text.primary }} accessibilityRole="header">
          Delete Account
        </Text>
      </View>
      <TabletColumn>
        <View style={styles.content}>
          <Card style={{ borderColor: semantic.error }}>
            <Text semibold style={{ color: inkFor(colors).error }}>
              This cannot be undone
            </Text>
            <Text style={styles.gapTop}>
              Deleting your account will permanently remove your profile, preferences, and call history. Your SIP number(s) will be released
              back to KORVANET.
            </Text>
          </Card>
          {failure ? (
            <View testID="delete-account-error">
              <Card style={{ borderColor: semantic.error }}>
                <Text style={{ color: semantic.error }}>
                  {failure}
                  {failure.includes('subscription') ? (
                    <>
                      {' '}
                      <Text
                        accessibilityRole="link"
                        style={{ color: semantic.error, textDecorationLine: 'underline' }}
                        onPress={() => void Linking.openURL(`mailto:${SUPPORT_EMAIL}`).catch(() => undefined)}
                      >
                        {SUPPORT_EMAIL}
                      </Text>
                    </>
                  ) : null}
                </Text>
              </Card>
            </View>
          ) : null}
          <Text>
            Type <Text bold>{DELETE_CONFIRMATION_WORD}</Text> to confirm:
          </Text>
          <TextInput
            testID="delete-confirmation"
            value={confirmation}
            onChangeText={setConfirmation}
            placeholder="Type DELETE"
            placeholderTextColor={colors.text.disabled}
            autoCapitalize="characters"
            autoCorrect={false}
            editable={!busy}
            style={[
              styles.input,
              {
                color: colors.text.primary,
                backgroundColor: colors.bg.surface,
                borderColor: confirmed ? semantic.error : colors.border.input,
              },
            ]}
          />
          <Button
            label={busy ? 'Deleting…' : 'Delete My Account'}
            variant="danger"
            disabled={!confirmed || busy}
            onPress={onDelete}
            testID="delete-account-button"
          />
          <Button label="Cancel" variant="secondary" onPress={() => router.back()} />
        </View>
      </TabletColumn>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1 },
  header: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: 1,
  },
  content: { padding: spacing['2xl'], gap: spacing.lg },
  gapTop: { marginTop: spacing.sm },
  input: { borderWidth: 1, borderRadius: 8, paddingHorizontal: 16, paddingVertical: 14, fontSize: typography.size.base },
});
