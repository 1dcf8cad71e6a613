// What a list or a screen shows in place of content: icon, title, text, and its action or retry.
import React, { useEffect, useRef } from 'react';
import { Animated, View } from 'react-native';

import { useReducedMotion } from '../hooks';
import { Text } from '../Text';
import { brand, spacing, typography } from '../tokens';
import { Button } from './Button';

export const RETRY_LABEL = 'Try again';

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
        style={{
          width: 88,
          height: 88,
          borderRadius: 44,
          backgroundColor: `${tintColor}18`,
          alignItems: 'center',
          justifyContent: 'center',
        }}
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
