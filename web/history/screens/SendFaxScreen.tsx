// Sends a PDF to a fax number from one of the organisation's fax-capable numbers.
import * as DocumentPicker from 'expo-document-picker';
import { router } from 'expo-router';
import React, { useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, TextInput, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { userFacingErrorMessage, type PickedFile } from '../../session/request';
import { infoAlert } from '../../ui/alerts';
import { formatPhone } from '../../ui/format';
import { useHint } from '../../ui/HiddenHint';
import { Button } from '../../ui/kit';
import { OfflineBanner } from '../../ui/OfflineBanner';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, spacing, typography } from '../../ui/tokens';
import { FAX_MAX_BYTES, FILE_TOO_LARGE, faxDestination, type FaxNumber } from '../fax/rules';
import { useFaxNumbers, useSendFax } from '../queries/fax';
import { ScreenHeader } from './ScreenHeader';

const FAX_LIST = '/(tabs)/messages/fax';

const numberLine = (n: FaxNumber) =>
  n.label && n.label !== n.number ? `${n.label} \u2014 ${formatPhone(n.number)}` : formatPhone(n.number);

/** The picked document, or null when the picker was cancelled; refuses files over the limit. */
export async function pickFaxDocument(): Promise<PickedFile | null | 'refused'> {
  let result: DocumentPicker.DocumentPickerResult;
  try {
    result = await DocumentPicker.getDocumentAsync({ type: 'application/pdf', copyToCacheDirectory: true, multiple: false });
  } catch {
    infoAlert('Error', 'Could not open document picker.');
    return 'refused';
  }
  if (result.canceled || !result.assets?.[0]) return null;
  const a = result.assets[0];
  if (typeof a.size === 'number' && a.size > FAX_MAX_BYTES) {
    infoAlert(FILE_TOO_LARGE.title, FILE_TOO_LARGE.message);
    return 'refused';
  }
  return { uri: a.uri, name: a.name, type: a.mimeType || 'application/pdf', file: a.file ?? null };
}

export function SendFaxScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const numbers = useFaxNumbers();
  const send = useSendFax();
  const [to, setTo] = useState('');
  const [pickedId, setPickedId] = useState<string | null>(null);
  const [choosing, setChoosing] = useState(false);
  const [file, setFile] = useState<PickedFile | null>(null);

  const list = numbers.data ?? [];
  const selected = list.find((n) => n.id === pickedId) ?? list[0] ?? null;

  const pick = async () => {
    const picked = await pickFaxDocument();
    if (picked && picked !== 'refused') setFile(picked);
  };

  const submit = async () => {
    if (send.isPending) return;
    const dest = faxDestination(to);
    if (!('toNumber' in dest)) return infoAlert(dest.title, dest.message);
    if (!selected) return infoAlert('Missing Info', 'No fax-capable number available on this account.');
    if (!file) return infoAlert('Missing File', 'Please select a PDF to send.');
    try {
      await send.mutateAsync({ toNumber: dest.toNumber, fromNumberId: selected.id, file });
      router.replace(FAX_LIST);
    } catch (error) {
      infoAlert('Cannot Send Fax', userFacingErrorMessage(error, 'An error occurred while sending.'));
    }
  };

  const fromLabel = `From ${selected ? formatPhone(selected.number) : 'no number'}${
    selected && selected.label && selected.label !== selected.number ? `, ${selected.label}` : ''
  }`;

  const fromHint = useHint('Choose which number to send from');
  let from: React.ReactNode;
  if (numbers.isPending) from = <ActivityIndicator accessibilityLabel="Loading fax numbers" color={c.text.helper} />;
  else if (!selected) from = <Text color={c.semantic.error}>No fax-capable numbers on this account.</Text>;
  else {
    const body = (
      <View>
        <Text medium color={c.text.primary}>
          {formatPhone(selected.number)}
        </Text>
        {selected.label && selected.label !== selected.number ? <Text variant="helper">{selected.label}</Text> : null}
      </View>
    );
    from =
      list.length > 1 ? (
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={fromLabel}
          {...fromHint.props}
          aria-expanded={choosing}
          onPress={() => setChoosing((v) => !v)}
          style={[styles.field, { borderColor: c.border.input, backgroundColor: c.bg.surface }]}
        >
          {body}
          {fromHint.element}
        </Pressable>
      ) : (
        <View
          accessible
          accessibilityLabel={fromLabel}
          style={[styles.field, { borderColor: c.border.input, backgroundColor: c.bg.surface }]}
        >
          {body}
        </View>
      );
  }

  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <OfflineBanner />
      <ScreenHeader title="Send Fax" fallback={FAX_LIST} close backLabel="Close Send Fax" />
      <ScrollView contentContainerStyle={styles.body} keyboardShouldPersistTaps="handled">
        <View style={styles.group}>
          <Text variant="helper" semibold>
            To
          </Text>
          <TextInput
            value={to}
            onChangeText={setTo}
            keyboardType="phone-pad"
            inputMode="tel"
            placeholder="+1 (416) 555-0100"
            accessibilityLabel="To fax number"
            placeholderTextColor={c.text.disabled}
            style={[styles.input, { borderColor: c.border.input, backgroundColor: c.bg.surface, color: c.text.primary }]}
          />
        </View>
        <View style={styles.group}>
          <Text variant="helper" semibold>
            From
          </Text>
          {from}
          {choosing && list.length > 1 ? (
            <View accessibilityRole="radiogroup" style={{ gap: spacing.xs }}>
              {list.map((n) => {
                const on = n.id === selected?.id;
                return (
                  <Pressable
                    key={n.id}
                    accessibilityRole="radio"
                    aria-checked={on}
                    accessibilityLabel={numberLine(n)}
                    onPress={() => {
                      setPickedId(n.id);
                      setChoosing(false);
                    }}
                    style={[
                      styles.choice,
                      { borderColor: on ? brand.coral : c.border.default, backgroundColor: on ? brand.coralTint10 : c.bg.surface },
                    ]}
                  >
                    <Text style={{ flex: 1 }} color={on ? brand.coral : c.text.primary}>
                      {numberLine(n)}
                    </Text>
                    {on ? <Text color={brand.coral}>✓</Text> : null}
                  </Pressable>
                );
              })}
            </View>
          ) : null}
        </View>
        <View style={styles.group}>
          <Text variant="helper" semibold>
            Document
          </Text>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={file ? `Document ${file.name}. Choose a different PDF` : 'Select PDF to fax'}
            onPress={() => void pick()}
            style={[styles.doc, { borderColor: c.border.input }]}
          >
            <Text color={file ? c.text.primary : c.text.helper}>{file ? file.name : 'Select PDF…'}</Text>
          </Pressable>
        </View>
        <Button label={send.isPending ? 'Sending…' : 'Send Fax'} disabled={send.isPending} onPress={() => void submit()} />
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  body: { padding: spacing.lg, gap: spacing.lg },
  group: { gap: spacing.xs },
  input: {
    borderWidth: 1,
    borderRadius: radius.md,
    paddingHorizontal: 16,
    paddingVertical: 14,
    fontSize: typography.size.base,
    fontFamily: typography.family.regular,
  },
  field: { borderWidth: 1, borderRadius: radius.md, paddingHorizontal: 16, paddingVertical: 12 },
  choice: { flexDirection: 'row', alignItems: 'center', borderWidth: 1, borderRadius: radius.md, padding: spacing.md },
  doc: { borderWidth: 1, borderStyle: 'dashed', borderRadius: radius.md, padding: spacing.lg, alignItems: 'center' },
});
