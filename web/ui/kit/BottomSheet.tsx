// A modal sheet over a backdrop, at the bottom or centred, with its title and close button.
import React, { useEffect, useState } from 'react';
import { Modal, Pressable, StyleProp, StyleSheet, View, ViewStyle } from 'react-native';

import { useReducedMotion } from '../hooks';
import { useOpeningEscape } from '../openingEscape';
import { Text } from '../Text';
import { useColors } from '../ThemeProvider';
import { radius, spacing, typography } from '../tokens';
import { kitStyles } from './kitStyles';
import { SheetCloseButton } from './SheetCloseButton';

export interface BottomSheetProps {
  visible: boolean;
  onClose: () => void;
  title?: string;
  closeLabel?: string;
  hideClose?: boolean;
  dismissOnBackdrop?: boolean;
  variant?: 'bottom' | 'center';
  children?: React.ReactNode;
  sheetStyle?: StyleProp<ViewStyle>;
  testID?: string;
}

export function BottomSheet({
  visible,
  onClose,
  title,
  closeLabel = 'Close',
  hideClose = false,
  dismissOnBackdrop = true,
  variant = 'bottom',
  children,
  sheetStyle,
  testID,
}: BottomSheetProps) {
  const c = useColors();
  const reduced = useReducedMotion();
  const bottom = variant === 'bottom';
  // the modal marks itself shown once its opening animation ends; until then Escape is taken here
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!visible) setShown(false);
  }, [visible]);
  useOpeningEscape(visible && !shown, onClose);
  const sheet: ViewStyle = {
    backgroundColor: c.bg.surface,
    borderWidth: StyleSheet.hairlineWidth,
    borderColor: c.border.default,
    padding: spacing.lg,
    maxHeight: '90%',
    ...(bottom
      ? { borderTopLeftRadius: radius.lg, borderTopRightRadius: radius.lg, paddingBottom: 20 }
      : { borderRadius: radius.lg, margin: 16 }),
  };
  return (
    <Modal
      transparent
      visible={visible}
      animationType={reduced ? 'none' : bottom ? 'slide' : 'fade'}
      onRequestClose={onClose}
      onShow={() => setShown(true)}
    >
      <View style={{ flex: 1, justifyContent: bottom ? 'flex-end' : 'center' }}>
        <Pressable
          testID={testID ? `${testID}-backdrop` : undefined}
          accessibilityElementsHidden
          importantForAccessibility="no-hide-descendants"
          style={[StyleSheet.absoluteFill, { backgroundColor: 'rgba(0,0,0,0.45)' }]}
          onPress={() => {
            if (dismissOnBackdrop) onClose();
          }}
        />
        <View testID={testID} accessibilityViewIsModal aria-modal style={[sheet, sheetStyle]}>
          {title || !hideClose ? (
            <View style={[kitStyles.row, { marginBottom: 8 }]}>
              <Text variant="heading" accessibilityRole="header" style={{ flex: 1, fontSize: typography.size.lg }}>
                {title ?? ''}
              </Text>
              {!hideClose ? (
                <SheetCloseButton testID={testID ? `${testID}-close` : undefined} label={closeLabel} onPress={onClose} />
              ) : null}
            </View>
          ) : null}
          {children}
        </View>
      </View>
    </Modal>
  );
}
