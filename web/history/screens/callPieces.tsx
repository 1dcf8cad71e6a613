// Small display pieces shared by recents, call details and Home: the row kind's tile, the routing
// note, the line-type badge and the carrier-blocked notice.
import { CircleHelp, PhoneForwarded, PhoneIncoming, PhoneMissed, PhoneOff, PhoneOutgoing } from 'lucide-react-native';
import React from 'react';
import { StyleSheet, View, type StyleProp, type ViewStyle } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, semantic, typography } from '../../ui/tokens';
import { isCarrierBlocked, type RecentsRowKind } from '../rowKind';
import type { CdrMetadata } from '../types';

export { isCarrierBlocked };

export const CARRIER_BLOCKED_TITLE = 'Blocked by destination carrier (spam analytics)';
export const CARRIER_BLOCKED_BODY =
  "The receiving network flagged this caller ID. Register the number's reputation with the carriers or contact support.";

const KIND_ICON = {
  declined: PhoneOff,
  missed: PhoneMissed,
  blocked: PhoneOff,
  outbound: PhoneOutgoing,
  unclassified: CircleHelp,
  inbound: PhoneIncoming,
} as const;

export function useRowKindColor(kind: RecentsRowKind): string {
  const c = useColors();
  switch (kind) {
    case 'missed':
    case 'blocked':
      return semantic.error;
    case 'outbound':
      return product.vorn;
    case 'inbound':
      return semantic.success;
    default:
      return c.text.helper;
  }
}

/** The kind's icon on a round tile of its colour at alpha 0x18. */
export function RowKindTile({ kind, size, iconSize }: { kind: RecentsRowKind; size: number; iconSize: number }) {
  const color = useRowKindColor(kind);
  const Icon = KIND_ICON[kind];
  return (
    <View
      aria-hidden
      style={{
        width: size,
        height: size,
        borderRadius: size / 2,
        backgroundColor: `${color}18`,
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <Icon size={iconSize} color={color} />
    </View>
  );
}

export function CallRoutingNote({
  note,
  size = 'row',
  style,
}: {
  note: string | null | undefined;
  size?: 'row' | 'hero';
  style?: StyleProp<ViewStyle>;
}) {
  const c = useColors();
  if (!note) return null;
  const hero = size === 'hero';
  return (
    <View style={[{ flexDirection: 'row', alignItems: 'center', gap: 4 }, style]}>
      <PhoneForwarded size={hero ? 13 : 11} color={c.text.helper} />
      <Text
        numberOfLines={1}
        ellipsizeMode="tail"
        color={c.text.helper}
        style={hero ? { fontSize: typography.size.sm } : { fontSize: typography.size.xs, lineHeight: 15 }}
      >
        {note}
      </Text>
    </View>
  );
}

export function LineTypeBadge({ label }: { label: string | null | undefined }) {
  const c = useColors();
  if (!label) return null;
  return (
    <View
      aria-hidden
      accessibilityElementsHidden
      importantForAccessibility="no-hide-descendants"
      style={{ flexShrink: 0, borderWidth: StyleSheet.hairlineWidth, borderColor: c.border.default, borderRadius: 4, paddingHorizontal: 4 }}
    >
      <Text medium color={c.text.helper} style={{ fontSize: 10, lineHeight: 13 }}>
        {label}
      </Text>
    </View>
  );
}

export function CarrierBlockedNotice({ metadata }: { metadata: CdrMetadata | null | undefined }) {
  const c = useColors();
  if (!isCarrierBlocked(metadata)) return null;
  return (
    <View
      style={{
        backgroundColor: c.bg.surface,
        borderWidth: StyleSheet.hairlineWidth,
        borderColor: c.border.default,
        borderRadius: radius.lg,
        marginHorizontal: 16,
        marginTop: 12,
        padding: 12,
        gap: 4,
      }}
    >
      <Text semibold color={c.text.primary}>
        {CARRIER_BLOCKED_TITLE}
      </Text>
      <Text color={c.text.helper} style={{ fontSize: typography.size.xs }}>
        {CARRIER_BLOCKED_BODY}
      </Text>
    </View>
  );
}
