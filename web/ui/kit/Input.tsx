// The kit's text field: label, field, then its error or helper, with an optional eye that shows a password.
import { Eye, EyeOff } from 'lucide-react-native';
import React, { useState } from 'react';
import { Pressable, StyleProp, TextInput, TextInputProps, View, ViewStyle } from 'react-native';

import { useHintId } from '../HiddenHint';
import { hitArea } from '../hitArea';
import { Text } from '../Text';
import { useColors } from '../ThemeProvider';
import { brand, radius, semantic, spacing, typography } from '../tokens';
import { kitStyles } from './kitStyles';

export interface InputProps extends TextInputProps {
  label?: string;
  error?: string;
  helper?: string;
  containerStyle?: StyleProp<ViewStyle>;
  showPasswordToggle?: boolean;
}

export function Input({ label, error, helper, containerStyle, style, showPasswordToggle, secureTextEntry, ...rest }: InputProps) {
  const c = useColors();
  const [revealed, setRevealed] = useState(false);
  const hidden = showPasswordToggle ? !revealed : secureTextEntry;
  // on the web the field is described by the error or helper text shown under it
  const noteId = useHintId();
  const note = error || helper ? noteId : undefined;
  const field = (
    <TextInput
      {...rest}
      secureTextEntry={hidden}
      accessibilityLabel={rest.accessibilityLabel ?? label}
      accessibilityHint={error ?? helper}
      aria-describedby={note}
      placeholderTextColor={c.text.disabled}
      selectionColor={brand.coral}
      style={[
        {
          borderWidth: 1,
          borderColor: error ? semantic.error : c.border.input,
          borderRadius: radius.md,
          paddingHorizontal: 16,
          paddingVertical: 14,
          fontSize: typography.size.base,
          fontFamily: typography.family.regular,
          backgroundColor: c.bg.surface,
          color: c.text.primary,
        },
        showPasswordToggle ? { flex: 1 } : null,
        style,
      ]}
    />
  );
  return (
    <View style={[{ gap: spacing.xs }, containerStyle]}>
      {label ? (
        <Text variant="helper" semibold style={{ marginBottom: 2 }}>
          {label}
        </Text>
      ) : null}
      {showPasswordToggle ? (
        <View style={kitStyles.row}>
          {field}
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={revealed ? 'Hide password' : 'Show password'}
            onPress={() => setRevealed((r) => !r)}
            style={hitArea(12, { left: 8, top: 10, bottom: 10 })}
          >
            {revealed ? <EyeOff size={18} color={c.text.helper} /> : <Eye size={18} color={c.text.helper} />}
          </Pressable>
        </View>
      ) : (
        field
      )}
      {error ? (
        <Text
          nativeID={noteId}
          variant="caption"
          color={semantic.error}
          accessibilityRole="alert"
          accessibilityLiveRegion="polite"
          style={{ marginTop: 2 }}
        >
          {error}
        </Text>
      ) : helper ? (
        <Text nativeID={noteId} variant="caption">
          {helper}
        </Text>
      ) : null}
    </View>
  );
}
