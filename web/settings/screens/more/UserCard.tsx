// The signed-in user's card at the top of More; pressing it opens the profile.
import { useRouter } from 'expo-router';
import { ChevronRight } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { useAuth } from '../../../session/AuthProvider';
import { Avatar } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { radius, spacing } from '../../../ui/tokens';
import { cardInitials, displayName } from '../../profileNames';

export function UserCard({ organizationName }: { organizationName: string | null }) {
  const c = useColors();
  const router = useRouter();
  const { user } = useAuth();
  const name = displayName(user);
  const avatarUrl = typeof user?.avatarUrl === 'string' ? user.avatarUrl : null;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={`Edit profile, ${name}`}
      onPress={() => router.push('/profile-edit')}
      style={({ pressed }) => [styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default, opacity: pressed ? 0.75 : 1 }]}
    >
      <Avatar initials={cardInitials(user)} size={52} imageUrl={avatarUrl} />
      <View style={{ flex: 1, gap: 2 }}>
        <Text semibold color={c.text.primary} numberOfLines={1}>
          {name}
        </Text>
        {user?.email ? (
          <Text variant="helper" numberOfLines={1}>
            {user.email}
          </Text>
        ) : null}
        {organizationName ? <Text variant="caption">{organizationName}</Text> : null}
      </View>
      <ChevronRight size={18} color={c.text.disabled} />
    </Pressable>
  );
}

const styles = StyleSheet.create({
  card: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, padding: spacing.lg, borderRadius: radius.lg, borderWidth: 1 },
});
