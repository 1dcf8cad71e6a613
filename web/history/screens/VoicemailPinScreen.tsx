// The voicemail box's PIN: two numeric fields checked against the PIN rules, then saved.
import React, { useState } from 'react';
import { ScrollView, StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { useAuth } from '../../session/AuthProvider';
import { infoAlert } from '../../ui/alerts';
import { Button, Input } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { radius, semantic, spacing } from '../../ui/tokens';
import { setMyVoicemailPin } from '../queries/voicemail';
import { digitsOnly, isConfirmError, validateVoicemailPin, VOICEMAIL_PIN_COPY as COPY } from '../voicemail/rules';
import { goBack, ScreenHeader } from './ScreenHeader';

const FALLBACK = '/(tabs)/more';

const pinInputProps = {
  secureTextEntry: true,
  keyboardType: 'number-pad',
  inputMode: 'numeric',
  maxLength: 10,
  autoComplete: 'off',
  autoCorrect: false,
  autoCapitalize: 'none',
  textContentType: 'none',
  importantForAutofill: 'no',
} as const;

export function VoicemailPinScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const { user } = useAuth();
  const [pin, setPin] = useState('');
  const [confirm, setConfirm] = useState('');
  const [attempted, setAttempted] = useState(false);
  const [saving, setSaving] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);

  const problem = attempted ? validateVoicemailPin(pin, confirm, user?.extensionNumber) : null;
  const confirmProblem = isConfirmError(problem) ? problem : null;
  const pinProblem = problem && !confirmProblem ? problem : null;

  const save = async () => {
    if (saving) return;
    setAttempted(true);
    setBanner(null);
    if (validateVoicemailPin(pin, confirm, user?.extensionNumber)) return;
    setSaving(true);
    try {
      await setMyVoicemailPin(pin);
      setPin('');
      setConfirm('');
      setAttempted(false);
      infoAlert(COPY.successTitle, COPY.successMessage);
      goBack(FALLBACK);
    } catch (error) {
      setBanner(error instanceof Error && error.message ? error.message : COPY.errorGeneric);
    } finally {
      setSaving(false);
    }
  };

  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <ScreenHeader title={COPY.screenTitle} fallback={FALLBACK} />
      <ScrollView contentContainerStyle={styles.body} keyboardShouldPersistTaps="handled">
        <Text color={c.text.body}>{COPY.intro}</Text>
        <Text variant="caption">{COPY.defaultNote}</Text>
        {banner ? (
          <View
            testID="voicemail-pin-banner"
            accessibilityRole="alert"
            aria-live="polite"
            style={[styles.banner, { backgroundColor: `${semantic.error}18`, borderColor: `${semantic.error}44` }]}
          >
            <Text color={semantic.error}>{banner}</Text>
          </View>
        ) : null}
        <Input
          {...pinInputProps}
          label={COPY.newPinLabel}
          placeholder={COPY.newPinPlaceholder}
          accessibilityLabel={COPY.newPinA11y}
          value={pin}
          editable={!saving}
          error={pinProblem ?? undefined}
          onChangeText={(t) => {
            setPin(digitsOnly(t));
            setBanner(null);
          }}
        />
        <Input
          {...pinInputProps}
          label={COPY.confirmPinLabel}
          placeholder={COPY.confirmPinPlaceholder}
          accessibilityLabel={COPY.confirmPinA11y}
          value={confirm}
          editable={!saving}
          error={confirmProblem ?? undefined}
          returnKeyType="done"
          onSubmitEditing={() => void save()}
          onChangeText={(t) => {
            setConfirm(digitsOnly(t));
            setBanner(null);
          }}
        />
        <Button label={COPY.saveButton} loading={saving} disabled={saving || pin.length === 0} onPress={() => void save()} />
        <Button label={COPY.cancelButton} variant="secondary" disabled={saving} onPress={() => goBack(FALLBACK)} />
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  body: { padding: spacing.lg, gap: spacing.lg },
  banner: { borderWidth: 1, borderRadius: radius.md, padding: spacing.md },
});
