// The themed component kit. Exports: Button, Input, Card, IconButton, ScreenContainer, Badge,
// ThemedSwitch, ListItem, Avatar, KorvanetIcon, Divider, BottomSheet, SheetCloseButton, EmptyState,
// ListSkeleton, SearchBar, RETRY_LABEL.
import { ChevronRight, Eye, EyeOff, Search, X } from 'lucide-react-native';
import React, { useEffect, useRef, useState } from 'react';
import {
  ActivityIndicator,
  Animated,
  Image,
  Modal,
  Pressable,
  ScrollView,
  StyleProp,
  StyleSheet,
  Switch,
  SwitchProps,
  TextInput,
  TextInputProps,
  TextStyle,
  View,
  ViewStyle,
} from 'react-native';
import { Edge, SafeAreaView } from 'react-native-safe-area-context';
import Svg, { Path } from 'react-native-svg';

import { LARGE_BOLD_TEXT_PX, MIN_LARGE_CONTRAST, MIN_TEXT_CONTRAST, fillUnderWhite } from './contrast';
import { hitArea } from './hitArea';
import { textOnFill } from './ink';
import { useHaptic, useReducedMotion } from './hooks';
import { useOpeningEscape } from './openingEscape';
import { Text } from './Text';
import { useColors } from './ThemeProvider';
import { brand, product, radius, semantic, spacing, typography } from './tokens';

/** A control that does nothing now (disabled or busy) shows at this opacity. */
const DISABLED_OPACITY = 0.55;

export const RETRY_LABEL = 'Try again';

type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';
type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps {
  label: string;
  onPress?: () => void;
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  disabled?: boolean;
  icon?: React.ReactNode;
  style?: StyleProp<ViewStyle>;
  textStyle?: StyleProp<TextStyle>;
  accessibilityLabel?: string;
  accessibilityHint?: string;
  testID?: string;
}

const BUTTON_SIZES: Record<ButtonSize, { py: number; px: number; font: number }> = {
  sm: { py: 8, px: 14, font: typography.size.sm },
  md: { py: 13, px: 20, font: typography.size.base },
  lg: { py: 16, px: 24, font: typography.size.base },
};

export function Button({
  label,
  onPress,
  variant = 'primary',
  size = 'md',
  loading = false,
  disabled = false,
  icon,
  style,
  textStyle,
  accessibilityLabel,
  accessibilityHint,
  testID,
}: ButtonProps) {
  const c = useColors();
  const haptic = useHaptic();
  const look = {
    primary: { bg: brand.nearBlack, fg: brand.nearWhite, border: undefined as string | undefined },
    secondary: { bg: c.bg.surface, fg: c.text.primary, border: c.border.default },
    danger: { bg: `${semantic.error}18`, fg: textOnFill(semantic.error, `${semantic.error}18`, c), border: `${semantic.error}44` },
    ghost: { bg: 'transparent', fg: c.text.body, border: undefined },
  }[variant];
  const s = BUTTON_SIZES[size];
  const inactive = disabled || loading;
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel ?? label}
      accessibilityHint={accessibilityHint}
      aria-busy={loading}
      aria-disabled={inactive}
      disabled={inactive}
      onPress={() => {
        if (inactive) return;
        haptic.ui();
        onPress?.();
      }}
      style={({ pressed }) => [
        styles.row,
        {
          borderRadius: radius.lg,
          gap: spacing.sm,
          backgroundColor: look.bg,
          paddingVertical: s.py,
          paddingHorizontal: s.px,
          opacity: inactive ? DISABLED_OPACITY : pressed ? 0.78 : 1,
        },
        look.border ? { borderWidth: 1, borderColor: look.border } : null,
        style,
      ]}
    >
      {loading ? (
        <ActivityIndicator size="small" color={look.fg} />
      ) : (
        <>
          {icon}
          <Text semibold style={[{ color: look.fg, fontSize: s.font }, textStyle]}>
            {label}
          </Text>
        </>
      )}
    </Pressable>
  );
}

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
  const field = (
    <TextInput
      {...rest}
      secureTextEntry={hidden}
      accessibilityLabel={rest.accessibilityLabel ?? label}
      accessibilityHint={error ?? helper}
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
        <View style={styles.row}>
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
        <Text variant="caption" color={semantic.error} accessibilityRole="alert" accessibilityLiveRegion="polite" style={{ marginTop: 2 }}>
          {error}
        </Text>
      ) : helper ? (
        <Text variant="caption">{helper}</Text>
      ) : null}
    </View>
  );
}

export function Card({
  children,
  variant = 'default',
  onPress,
  style,
}: {
  children?: React.ReactNode;
  variant?: 'default' | 'elevated';
  onPress?: () => void;
  style?: StyleProp<ViewStyle>;
}) {
  const c = useColors();
  const haptic = useHaptic();
  const look: ViewStyle = {
    borderRadius: radius.xl,
    borderWidth: 1,
    borderColor: c.border.default,
    padding: spacing.lg,
    backgroundColor: variant === 'elevated' ? c.bg.elevated : c.bg.surface,
  };
  if (!onPress) return <View style={[look, style]}>{children}</View>;
  return (
    <Pressable
      onPress={() => {
        haptic.ui();
        onPress();
      }}
      style={({ pressed }) => [look, { opacity: pressed ? 0.75 : 1 }, style]}
    >
      {children}
    </Pressable>
  );
}

export interface IconButtonProps {
  icon: React.ReactNode;
  onPress?: () => void;
  size?: number;
  bg?: string;
  style?: StyleProp<ViewStyle>;
  accessibilityLabel?: string;
  disabled?: boolean;
  testID?: string;
}

/** Extra touch area on each side so that a small icon button still offers 44 × 44. */
export function iconButtonSlop(size: number): number {
  return size < 44 ? Math.ceil((44 - size) / 2) : 0;
}

export function IconButton({ icon, onPress, size = 44, bg, style, accessibilityLabel, disabled, testID }: IconButtonProps) {
  const c = useColors();
  const haptic = useHaptic();
  const slop = iconButtonSlop(size);
  // the pressable is the circle widened to 44 around it; the circle is what shows
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel}
      aria-disabled={disabled}
      disabled={disabled}
      onPress={() => {
        haptic.ui();
        onPress?.();
      }}
      style={hitArea(slop)}
    >
      {({ pressed }) => (
        <View
          style={[
            {
              width: size,
              height: size,
              borderRadius: size / 2,
              borderWidth: 1,
              borderColor: c.border.default,
              backgroundColor: bg ?? c.bg.surface,
              alignItems: 'center',
              justifyContent: 'center',
              opacity: pressed ? 0.75 : 1,
            },
            style,
          ]}
        >
          {icon}
        </View>
      )}
    </Pressable>
  );
}

export function ScreenContainer({
  children,
  scroll = true,
  style,
  contentStyle,
  edges,
  header,
}: {
  children?: React.ReactNode;
  scroll?: boolean;
  style?: StyleProp<ViewStyle>;
  contentStyle?: StyleProp<ViewStyle>;
  edges?: Edge[];
  header?: React.ReactNode;
}) {
  const c = useColors();
  const e: Edge[] = edges ?? (scroll ? ['top', 'left', 'right', 'bottom'] : ['top', 'left', 'right']);
  return (
    <SafeAreaView edges={e} style={[{ flex: 1, backgroundColor: c.bg.page }, style]}>
      {header}
      {scroll ? (
        <ScrollView
          keyboardShouldPersistTaps="handled"
          showsVerticalScrollIndicator={false}
          contentContainerStyle={[{ padding: spacing['2xl'], gap: spacing['2xl'] }, contentStyle]}
        >
          {children}
        </ScrollView>
      ) : (
        <View style={[{ flex: 1 }, contentStyle]}>{children}</View>
      )}
    </SafeAreaView>
  );
}

export type BadgeVariant = 'default' | 'active' | 'upgrade' | 'coming-soon' | 'error' | 'pending' | 'inactive';

export function Badge({ label, variant = 'default', style }: { label: string; variant?: BadgeVariant; style?: StyleProp<ViewStyle> }) {
  const c = useColors();
  const [bg, tone] = {
    default: [c.bg.elevated, c.text.helper],
    active: [brand.coralTint15, brand.coral],
    upgrade: [`${product.plorn}22`, product.plorn],
    'coming-soon': [`${product.ulvo}22`, product.ulvo],
    error: [`${semantic.error}18`, semantic.error],
    pending: [`${semantic.warning}22`, semantic.warning],
    inactive: [c.bg.elevated, c.text.disabled],
  }[variant];
  // a status label is read, even the inactive one: its colour in the shade that reads on its pill
  const fg = textOnFill(tone, bg, c);
  return (
    <View style={[{ alignSelf: 'flex-start', borderRadius: radius.full, paddingHorizontal: 10, paddingVertical: 3, backgroundColor: bg }, style]}>
      <Text semibold maxFontSizeMultiplier={1.4} style={{ fontSize: typography.size.xs, color: fg }}>
        {label}
      </Text>
    </View>
  );
}

export function ThemedSwitch({ value, disabled, style, ...rest }: SwitchProps) {
  const c = useColors();
  return (
    <Switch
      {...rest}
      value={value}
      disabled={disabled}
      // the web's switch keeps its colours when disabled: dimmed, as a disabled button is, it reads as
      // one that does nothing
      style={[disabled ? { opacity: DISABLED_OPACITY } : null, style]}
      accessibilityRole="switch"
      trackColor={{ false: c.switch.trackOff, true: c.switch.trackOn }}
      thumbColor={value ? c.switch.thumbOn : c.switch.thumbOff}
      // the web's switch draws an "on" thumb from its own prop (teal unless told)
      {...({ activeThumbColor: c.switch.thumbOn } as object)}
    />
  );
}

export interface ListItemProps {
  label: string;
  icon?: React.ReactNode;
  right?: React.ReactNode;
  showChevron?: boolean;
  onPress?: () => void;
  style?: StyleProp<ViewStyle>;
  bottomBorder?: boolean;
  accessibilityRole?: 'button' | 'link' | 'menuitem' | 'radio' | 'checkbox' | 'switch' | 'tab';
  accessibilityLabel?: string;
  accessibilityHint?: string;
  selected?: boolean;
  checked?: boolean;
  disabled?: boolean;
  testID?: string;
}

export function ListItem({
  label,
  icon,
  right,
  showChevron = true,
  onPress,
  style,
  bottomBorder = true,
  accessibilityRole,
  accessibilityLabel,
  accessibilityHint,
  selected,
  checked,
  disabled,
  testID,
}: ListItemProps) {
  const c = useColors();
  const haptic = useHaptic();
  const row: ViewStyle = {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: 16,
    paddingVertical: 14,
    gap: spacing.md,
    ...(bottomBorder ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null),
  };
  const content = (
    <>
      <View style={{ width: 22, alignItems: 'center' }}>{icon}</View>
      <Text variant="body" style={{ flex: 1 }}>
        {label}
      </Text>
      {right ? <View style={{ alignItems: 'flex-end' }}>{right}</View> : null}
      {showChevron && onPress ? <ChevronRight size={18} color={c.text.disabled} /> : null}
    </>
  );
  if (!onPress) {
    return (
      <View testID={testID} style={[row, style]}>
        {content}
      </View>
    );
  }
  return (
    <Pressable
      testID={testID}
      disabled={disabled}
      accessibilityRole={accessibilityRole ?? 'button'}
      accessibilityLabel={accessibilityLabel ?? label}
      accessibilityHint={accessibilityHint}
      aria-selected={selected}
      aria-checked={checked}
      aria-disabled={disabled}
      onPress={() => {
        haptic.ui();
        onPress();
      }}
      style={({ pressed }) => [row, { opacity: pressed ? 0.7 : 1 }, style]}
    >
      {content}
    </Pressable>
  );
}

export function Avatar({
  initials,
  size = 48,
  bg = brand.coral,
  style,
  imageUrl,
  accessibilityLabel,
}: {
  initials: string;
  size?: number;
  bg?: string;
  style?: StyleProp<ViewStyle>;
  imageUrl?: string | null;
  accessibilityLabel?: string;
}) {
  const [failed, setFailed] = useState(false);
  useEffect(() => setFailed(false), [imageUrl]);
  const a11y = accessibilityLabel
    ? { accessible: true, accessibilityRole: 'image' as const, accessibilityLabel }
    : { accessibilityElementsHidden: true, importantForAccessibility: 'no-hide-descendants' as const, 'aria-hidden': true };
  return (
    <View
      {...a11y}
      style={[
        {
          width: size,
          height: size,
          borderRadius: size / 2,
          // the initials stay legible on any colour the caller picks
          backgroundColor: fillUnderWhite(bg, size * 0.35 >= LARGE_BOLD_TEXT_PX ? MIN_LARGE_CONTRAST : MIN_TEXT_CONTRAST, brand.nearWhite),
          alignItems: 'center',
          justifyContent: 'center',
          overflow: 'hidden',
        },
        style,
      ]}
    >
      {imageUrl && !failed ? (
        <Image source={{ uri: imageUrl }} style={{ width: size, height: size }} onError={() => setFailed(true)} />
      ) : (
        <Text bold style={{ color: brand.nearWhite, fontSize: size * 0.35 }}>
          {(initials ?? '').slice(0, 2).toUpperCase()}
        </Text>
      )}
    </View>
  );
}

const DIAMONDS = [0, 1, 2, 3, 4];

export function KorvanetIcon({ size = 24, variant = 'dark' }: { size?: number; variant?: 'dark' | 'light' }) {
  const fill = variant === 'dark' ? brand.nearBlack : brand.nearWhite;
  const diamond = (cx: number, cy: number) => `M${cx} ${cy - 2}L${cx + 2} ${cy}L${cx} ${cy + 2}L${cx - 2} ${cy}Z`;
  return (
    <Svg width={size} height={size} viewBox="0 0 24 24">
      {DIAMONDS.map((i) => (
        <Path key={`l${i}`} d={diamond(9, 3 + i * 4.5)} fill={fill} transform="translate(12 12) scale(1.1) translate(-12 -12)" />
      ))}
      {DIAMONDS.map((i) => (
        <Path
          key={`r${i}`}
          d={diamond(15, 5.25 + i * 4.5 - 2.25)}
          fill={fill}
          fillOpacity={0.6}
          transform="translate(12 12) scale(1.1) translate(-12 -12)"
        />
      ))}
    </Svg>
  );
}

export function Divider({ style }: { style?: StyleProp<ViewStyle> }) {
  const c = useColors();
  return <View style={[{ height: 1, backgroundColor: c.border.default }, style]} />;
}

/**
 * A sheet's close button: 44 × 44 set 8 into the sheet's right padding, its click area 8 wider on
 * every side. Exported for the sheets that draw their own top.
 */
export function SheetCloseButton({ label, onPress, testID }: { label: string; onPress: () => void; testID?: string }) {
  const c = useColors();
  return (
    <Pressable testID={testID} accessibilityRole="button" accessibilityLabel={label} onPress={onPress} style={[hitArea(8), { marginRight: -16 }]}>
      <View style={{ width: 44, height: 44, alignItems: 'center', justifyContent: 'center' }}>
        <X size={22} color={c.text.helper} />
      </View>
    </Pressable>
  );
}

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
            <View style={[styles.row, { marginBottom: 8 }]}>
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

export interface EmptyStateProps {
  icon?: React.ReactNode;
  title: string;
  description?: string;
  tintColor?: string;
  ctaLabel?: string;
  ctaOnPress?: () => void;
  ctaDisabled?: boolean;
  phaseNote?: string;
  onRetry?: () => void;
  retryLabel?: string;
  retrying?: boolean;
}

export function EmptyState({
  icon,
  title,
  description,
  tintColor = brand.coral,
  ctaLabel,
  ctaOnPress,
  ctaDisabled,
  phaseNote,
  onRetry,
  retryLabel = RETRY_LABEL,
  retrying = false,
}: EmptyStateProps) {
  const reduced = useReducedMotion();
  const anim = useRef(new Animated.Value(reduced ? 1 : 0)).current;
  useEffect(() => {
    if (reduced) {
      anim.setValue(1);
      return;
    }
    Animated.timing(anim, { toValue: 1, duration: 400, useNativeDriver: false }).start();
  }, [anim, reduced]);
  return (
    <Animated.View
      style={{
        alignItems: 'center',
        justifyContent: 'center',
        paddingHorizontal: 32,
        gap: spacing.lg,
        opacity: anim,
        transform: [{ translateY: anim.interpolate({ inputRange: [0, 1], outputRange: [16, 0] }) }],
      }}
    >
      <View
        accessibilityElementsHidden
        importantForAccessibility="no-hide-descendants"
        style={{ width: 88, height: 88, borderRadius: 44, backgroundColor: `${tintColor}18`, alignItems: 'center', justifyContent: 'center' }}
      >
        {icon}
      </View>
      <Text variant="heading" accessibilityRole="header" style={{ fontSize: typography.size.xl, textAlign: 'center' }}>
        {title}
      </Text>
      {description ? (
        <Text variant="helper" style={{ textAlign: 'center', lineHeight: 22 }}>
          {description}
        </Text>
      ) : null}
      {ctaLabel ? (
        <Button
          label={ctaLabel}
          variant={ctaDisabled ? 'ghost' : 'secondary'}
          onPress={ctaDisabled ? undefined : ctaOnPress}
          style={{ minWidth: 180, marginTop: 4 }}
        />
      ) : null}
      {onRetry ? <Button label={retryLabel} variant="secondary" loading={retrying} onPress={onRetry} /> : null}
      {phaseNote ? (
        <Text variant="caption" style={{ textAlign: 'center' }}>
          {phaseNote}
        </Text>
      ) : null}
    </Animated.View>
  );
}

/** A tab's notice in place of its content (a product the account lacks): in the middle of the tab, clear of the header's line. */
const tabNotice = { flex: 1, justifyContent: 'center', paddingVertical: spacing.xl } as const;
export function TabNotice(props: EmptyStateProps) {
  return (
    <View style={tabNotice}>
      <EmptyState {...props} />
    </View>
  );
}

export function ListSkeleton({ rows = 5 }: { rows?: number }) {
  const c = useColors();
  const reduced = useReducedMotion();
  const opacity = useRef(new Animated.Value(0.6)).current;
  useEffect(() => {
    if (reduced) {
      opacity.setValue(0.6);
      return;
    }
    opacity.setValue(0.4);
    const loop = Animated.loop(
      Animated.sequence([
        Animated.timing(opacity, { toValue: 0.8, duration: 600, useNativeDriver: false }),
        Animated.timing(opacity, { toValue: 0.4, duration: 600, useNativeDriver: false }),
      ]),
    );
    loop.start();
    return () => loop.stop();
  }, [opacity, reduced]);
  const bar = (w: `${number}%`) => ({ height: 13, width: w, borderRadius: radius.sm, backgroundColor: c.bg.elevated });
  return (
    <Animated.View accessible accessibilityRole="progressbar" accessibilityLabel="Loading" style={{ opacity }}>
      {Array.from({ length: rows }, (_, i) => (
        <View
          key={i}
          style={{ flexDirection: 'row', alignItems: 'center', paddingHorizontal: 16, paddingVertical: 12, gap: spacing.md, borderTopWidth: StyleSheet.hairlineWidth, borderTopColor: c.border.default }}
        >
          <View style={{ width: 44, height: 44, borderRadius: 22, backgroundColor: c.bg.elevated }} />
          <View style={{ flex: 1, gap: 6 }}>
            <View style={bar('55%')} />
            <View style={bar('80%')} />
          </View>
        </View>
      ))}
    </Animated.View>
  );
}

export function SearchBar({
  value,
  onChangeText,
  placeholder = 'Search…',
  accessibilityLabel,
}: {
  value: string;
  onChangeText: (text: string) => void;
  placeholder?: string;
  accessibilityLabel?: string;
}) {
  const c = useColors();
  return (
    <View
      style={[
        styles.row,
        { borderWidth: 1, borderColor: c.border.input, borderRadius: radius.md, paddingHorizontal: 12, paddingVertical: 10, gap: spacing.sm, marginBottom: 8, backgroundColor: c.bg.surface },
      ]}
    >
      <Search size={16} color={c.text.disabled} />
      <TextInput
        value={value}
        onChangeText={onChangeText}
        placeholder={placeholder}
        placeholderTextColor={c.text.disabled}
        selectionColor={brand.coral}
        returnKeyType="search"
        accessibilityLabel={accessibilityLabel}
        autoCorrect={false}
        autoCapitalize="none"
        style={{ flex: 1, padding: 0, fontSize: typography.size.base, fontFamily: typography.family.regular, color: c.text.primary }}
      />
      {value ? (
        <Pressable accessibilityRole="button" accessibilityLabel="Clear search" onPress={() => onChangeText('')} style={hitArea(8)}>
          <X size={16} color={c.text.disabled} />
        </Pressable>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', justifyContent: 'center' },
});
