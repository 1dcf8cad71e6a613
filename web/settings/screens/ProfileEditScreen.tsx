// Profile edit: names and mobile number, a read-only e-mail, and the avatar upload. A failed save
// or upload shows the service's text in the banner and keeps what the user typed.
import * as ImagePicker from 'expo-image-picker';
import { useRouter } from 'expo-router';
import { Camera } from 'lucide-react-native';
import React, { useState } from 'react';
import { ActivityIndicator, KeyboardAvoidingView, Pressable, StyleSheet, View } from 'react-native';

import { useAuth } from '../../session/AuthProvider';
import { accountApi, userFacingErrorMessage } from '../../session/request';
import { confirmAlert, infoAlert } from '../../ui/alerts';
import { formatPhone } from '../../ui/format';
import { Avatar, Button, Input, ScreenContainer } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, semantic, spacing } from '../../ui/tokens';
import { profileInitials } from '../profileNames';
import { avatarRefusal, buildProfileUpdate, digitsOnly, profileChanged, type ProfileFields } from '../profileEdit';

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export default function ProfileEditScreen() {
  const c = useColors();
  const router = useRouter();
  const { user, refreshSession } = useAuth();
  // the form starts from the user as the screen opened
  const [initial] = useState<ProfileFields>(() => ({
    firstName: str(user?.firstName),
    lastName: str(user?.lastName),
    phone: str(user?.phone),
  }));
  const [fields, setFields] = useState<ProfileFields>(initial);
  const [phoneFocused, setPhoneFocused] = useState(false);
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const avatarUrl = typeof user?.avatarUrl === 'string' ? user.avatarUrl : null;

  const edit = (key: keyof ProfileFields, value: string) => {
    setError(null);
    setFields((f) => ({ ...f, [key]: value }));
  };

  const save = async () => {
    if (saving) return;
    setError(null);
    setSaving(true);
    try {
      await accountApi.updateProfile(buildProfileUpdate(initial, fields));
      await refreshSession();
      router.back();
    } catch (e) {
      setError(userFacingErrorMessage(e, 'Failed to save. Please try again.'));
    } finally {
      setSaving(false);
    }
  };

  const cancel = () => {
    if (!profileChanged(initial, fields)) {
      router.back();
      return;
    }
    confirmAlert({
      title: 'Discard changes?',
      message: 'Your edits will be lost.',
      confirmText: 'Discard',
      cancelText: 'Keep editing',
      destructive: true,
      onConfirm: () => router.back(),
    });
  };

  const changeAvatar = async () => {
    if (uploading || saving) return;
    setError(null);
    const permission = await ImagePicker.requestMediaLibraryPermissionsAsync().catch(() => ({ granted: false }));
    if (!permission.granted) {
      infoAlert('Permission Required', 'Photo library access is needed to update your avatar.');
      return;
    }
    const picked = await ImagePicker.launchImageLibraryAsync({ mediaTypes: ['images'], allowsEditing: true, aspect: [1, 1], quality: 0.8 });
    const asset = picked.canceled ? undefined : picked.assets?.[0];
    if (!asset) return;
    const refusal = avatarRefusal(asset);
    if (refusal) {
      infoAlert(refusal.title, refusal.message);
      return;
    }
    setUploading(true);
    try {
      await accountApi.updateAvatar({
        uri: asset.uri,
        name: asset.fileName || `avatar_${Date.now()}.jpg`,
        type: asset.mimeType || 'image/jpeg',
        file: asset.file ?? null,
      });
      await refreshSession();
    } catch (e) {
      const message = userFacingErrorMessage(e, 'Failed to update avatar.');
      setError(message);
      infoAlert('Upload failed', message);
    } finally {
      setUploading(false);
    }
  };

  const busy = saving || uploading;
  return (
    <KeyboardAvoidingView style={{ flex: 1 }} behavior="padding">
      <ScreenContainer>
        <View style={styles.avatarBlock}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Change profile photo"
            aria-busy={uploading}
            onPress={() => void changeAvatar()}
          >
            <Avatar initials={profileInitials(user)} size={96} imageUrl={avatarUrl} />
            <View style={[styles.badge, { borderColor: c.bg.page }]}>
              {uploading ? <ActivityIndicator size="small" color={brand.onCoral} /> : <Camera size={16} color={brand.onCoral} />}
            </View>
          </Pressable>
          <Text variant="caption">Tap to change photo</Text>
        </View>
        <Text variant="section" style={{ letterSpacing: 1 }}>
          PROFILE
        </Text>
        {error ? (
          <View style={styles.banner} accessibilityRole="alert" aria-live="polite">
            <Text color={semantic.error}>{error}</Text>
          </View>
        ) : null}
        <Input
          label="First Name"
          placeholder="First name"
          value={fields.firstName}
          onChangeText={(t) => edit('firstName', t)}
          autoCapitalize="words"
          autoCorrect={false}
          editable={!saving}
        />
        <Input
          label="Last Name"
          placeholder="Last name"
          value={fields.lastName}
          onChangeText={(t) => edit('lastName', t)}
          autoCapitalize="words"
          autoCorrect={false}
          editable={!saving}
        />
        <Input
          label="Mobile Number"
          placeholder="10-digit mobile number"
          keyboardType="phone-pad"
          inputMode="tel"
          value={phoneFocused ? fields.phone : formatPhone(fields.phone)}
          maxLength={phoneFocused ? 10 : 20}
          onFocus={() => setPhoneFocused(true)}
          onBlur={() => setPhoneFocused(false)}
          onChangeText={(t) => edit('phone', digitsOnly(t))}
          onSubmitEditing={() => void save()}
          editable={!saving}
        />
        <Input label="Email" value={str(user?.email)} editable={false} helper="Email can only be changed in Quorvel" />
        <Button label="Save Changes" loading={saving} disabled={busy} onPress={() => void save()} />
        <Button label="Cancel" variant="secondary" onPress={cancel} />
      </ScreenContainer>
    </KeyboardAvoidingView>
  );
}

const styles = StyleSheet.create({
  avatarBlock: { alignItems: 'center', gap: spacing.sm },
  badge: {
    position: 'absolute',
    right: -2,
    bottom: -2,
    width: 32,
    height: 32,
    borderRadius: 16,
    borderWidth: 2,
    backgroundColor: brand.coral,
    alignItems: 'center',
    justifyContent: 'center',
  },
  banner: {
    borderRadius: radius.md,
    borderWidth: 1,
    borderColor: `${semantic.error}44`,
    backgroundColor: `${semantic.error}18`,
    padding: spacing.md,
  },
});
