import Constants from 'expo-constants';
import React, { useEffect, useRef, useState } from 'react';
import { Animated, Easing, Image, Platform, Pressable, StyleSheet, useWindowDimensions, View } from 'react-native';

import { useReducedMotion } from '../../ui/hooks';
import { Button, Card, Input, KorvanetIcon } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, semantic, spacing } from '../../ui/tokens';
import { useAuth } from '../AuthProvider';
import { useAppVersion } from '../frame';
import { authApi, userFacingErrorMessage } from '../request';
import { holdSignIn, releaseSignInHold, useSignInHoldState } from '../signInHold';
import { versionLine } from '../versionLine';

export { versionLine };

export type LoginStep = 'start' | 'email' | 'mfa_challenge' | 'setup_qr' | 'setup_verify' | 'setup_codes';

/** Code fields keep digits only, at most six. */
// The field has no maxlength: a pasted "12 34-56" must be cleaned before it is cut to six digits.
export const sanitizeCode = (text: string): string => text.replace(/\D/g, '').slice(0, 6);

const STEP_COPY: Record<LoginStep, { title: string; text?: string }> = {
  start: { title: 'Get started', text: 'Scan the QR code from Quorvel, or enter the code manually.' },
  email: { title: 'Sign in with email' },
  mfa_challenge: { title: 'Two-Factor Authentication', text: 'Enter the 6-digit code from your authenticator app.' },
  setup_qr: {
    title: 'Set Up Two-Factor Authentication',
    text: 'Your organization requires two-factor authentication. Scan the QR code with your authenticator app (e.g., Google Authenticator, Authy).',
  },
  setup_verify: { title: 'Verify Your Code', text: 'Enter the 6-digit code from your authenticator app to complete setup.' },
  setup_codes: {
    title: 'Save Your Backup Codes',
    text: 'Store these codes somewhere safe. Each code can only be used once if you lose access to your authenticator.',
  },
};

function BackLink({ onPress, disabled }: { onPress: () => void; disabled?: boolean }) {
  return (
    <Pressable onPress={onPress} disabled={disabled} accessibilityRole="button" accessibilityLabel="Back">
      <Text variant="helper" style={styles.back}>
        ← Back
      </Text>
    </Pressable>
  );
}

export default function LoginScreen() {
  const auth = useAuth();
  const colors = useColors();
  const version = useAppVersion();
  const reducedMotion = useReducedMotion();
  const { width } = useWindowDimensions();

  const hold = useSignInHoldState();
  const [chosenStep, setStep] = useState<LoginStep>('start');
  // backup codes of a completed set-up survive a re-mount of this screen
  const step: LoginStep = hold.codes ? 'setup_codes' : chosenStep;
  const [manualOpen, setManualOpen] = useState(false);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [provisionCode, setProvisionCode] = useState('');
  const [tempToken, setTempToken] = useState('');
  const [challengeCode, setChallengeCode] = useState('');
  const [setupSecret, setSetupSecret] = useState('');
  const [qrCode, setQrCode] = useState<string | null>(null);
  const [setupCode, setSetupCode] = useState('');
  const backupCodes = hold.codes ?? [];
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const edit =
    (setter: (v: string) => void, transform: (v: string) => string = (v) => v) =>
    (v: string) => {
      setError(null);
      setter(transform(v));
    };

  async function submitProvisioning() {
    const code = provisionCode.trim();
    if (!code) return setError('Please enter the provisioning code.');
    setError(null);
    setBusy(true);
    try {
      const outcome = await auth.provisionLogin(code);
      if (outcome.status === 'mfa_required') {
        setTempToken(outcome.tempToken);
        setChallengeCode('');
        setStep('mfa_challenge');
        setBusy(false);
      }
    } catch (e) {
      setError(userFacingErrorMessage(e, 'Provisioning failed. Please try again.'));
      setBusy(false);
    }
  }

  async function submitEmail() {
    if (!email.trim() || !password.trim()) return setError('Please enter your email and password.');
    setError(null);
    setBusy(true);
    try {
      const outcome = await auth.login(email.trim().toLowerCase(), password);
      if (outcome.status === 'mfa_required') {
        setTempToken(outcome.tempToken);
        setChallengeCode('');
        setStep('mfa_challenge');
        setBusy(false);
      } else if (outcome.status === 'mfa_setup_required') {
        setTempToken(outcome.tempToken);
        const answer = await authApi.mfaSetupInit(outcome.tempToken);
        if (!answer?.success || !answer.data) {
          setError(answer?.message || 'Failed to start MFA setup. Please try again.');
        } else {
          setSetupSecret(String(answer.data.secret ?? ''));
          setQrCode(typeof answer.data.qrCode === 'string' && answer.data.qrCode ? answer.data.qrCode : null);
          setSetupCode('');
          setStep('setup_qr');
        }
        setBusy(false);
      }
    } catch (e) {
      setError(userFacingErrorMessage(e, 'Login failed. Please try again.'));
      setBusy(false);
    }
  }

  async function submitChallenge() {
    if (challengeCode.length < 6) return setError('Please enter the 6-digit code.');
    setError(null);
    setBusy(true);
    try {
      await auth.verifyMfa(tempToken, challengeCode);
    } catch (e) {
      setError(userFacingErrorMessage(e, 'Verification failed. Please try again.'));
      setBusy(false);
    }
  }

  async function submitSetup() {
    if (setupCode.length < 6) return setError('Please enter the 6-digit code from your authenticator app.');
    setError(null);
    setBusy(true);
    // signing in happens inside completeMfaSetup: hold the redirect until the codes are saved
    holdSignIn();
    try {
      const codes = await auth.completeMfaSetup(tempToken, setupSecret, setupCode);
      holdSignIn(codes);
    } catch (e) {
      releaseSignInHold();
      setError(userFacingErrorMessage(e, 'Setup failed. Please try again.'));
    }
    setBusy(false);
  }

  // --- motion
  const brandOpacity = useRef(new Animated.Value(reducedMotion ? 1 : 0)).current;
  const cardOpacity = useRef(new Animated.Value(reducedMotion ? 1 : 0)).current;
  const cardShift = useRef(new Animated.Value(reducedMotion ? 0 : 32)).current;
  const breathe = useRef(new Animated.Value(1)).current;
  useEffect(() => {
    if (reducedMotion) {
      brandOpacity.setValue(1);
      cardOpacity.setValue(1);
      cardShift.setValue(0);
      breathe.setValue(1);
      return;
    }
    const ease = Easing.inOut(Easing.ease);
    const intro = Animated.sequence([
      Animated.timing(brandOpacity, { toValue: 1, duration: 500, useNativeDriver: false }),
      Animated.parallel([
        Animated.timing(cardOpacity, { toValue: 1, duration: 400, useNativeDriver: false }),
        Animated.timing(cardShift, { toValue: 0, duration: 400, useNativeDriver: false }),
      ]),
    ]);
    // On the web the breathing is a CSS animation (breatheOnWeb): the compositor scales the word and no
    // script runs per frame, which a screen left open all day would otherwise pay for.
    const loop =
      Platform.OS === 'web'
        ? null
        : Animated.loop(
            Animated.sequence([
              Animated.timing(breathe, { toValue: 1.05, duration: 1000, easing: ease, useNativeDriver: false }),
              Animated.timing(breathe, { toValue: 1, duration: 1000, easing: ease, useNativeDriver: false }),
            ]),
          );
    intro.start(() => loop?.start());
    return () => {
      intro.stop();
      loop?.stop();
    };
  }, [reducedMotion, brandOpacity, cardOpacity, cardShift, breathe]);

  const copy = STEP_COPY[step];
  const codeField = (value: string, setter: (v: string) => void, onSubmit: () => void) => (
    <Input
      label="Verification Code"
      placeholder="000000"
      keyboardType="number-pad"
      textContentType="oneTimeCode"
      autoComplete="one-time-code"
      value={value}
      editable={!busy}
      onChangeText={edit(setter, sanitizeCode)}
      onSubmitEditing={onSubmit}
    />
  );

  return (
    <View style={[styles.page, { backgroundColor: colors.bg.page }]}>
      <View style={styles.column}>
        <Animated.View style={[styles.branding, { opacity: brandOpacity }]}>
          <View style={[styles.icon, { backgroundColor: brand.ivory }]}>
            <KorvanetIcon size={56} variant="dark" />
          </View>
          <Text variant="section" style={styles.wordmark}>
            KORVANET
          </Text>
          <Animated.View style={Platform.OS === 'web' ? !reducedMotion && styles.breatheOnWeb : { transform: [{ scale: breathe }] }}>
            <Text variant="heading">Orvik</Text>
          </Animated.View>
        </Animated.View>

        <Animated.View style={{ opacity: cardOpacity, transform: [{ translateY: cardShift }] }}>
          <Card style={width < 500 ? styles.cardCompact : styles.card}>
            {error ? (
              <View accessibilityRole="alert" accessibilityLiveRegion="polite" style={styles.error} testID="login-error">
                <Text style={{ color: semantic.error }}>{error}</Text>
              </View>
            ) : null}
            <Text variant="heading" size="xl" accessibilityRole="header">
              {copy.title}
            </Text>
            {copy.text ? <Text variant="helper">{copy.text}</Text> : null}

            {step === 'start' ? (
              manualOpen ? (
                <>
                  <Input
                    label="Provisioning Code"
                    placeholder="orvik:v1:..."
                    autoCapitalize="none"
                    autoCorrect={false}
                    value={provisionCode}
                    editable={!busy}
                    onChangeText={edit(setProvisionCode)}
                    onSubmitEditing={submitProvisioning}
                  />
                  <Button label="Continue" onPress={submitProvisioning} loading={busy} />
                </>
              ) : (
                <Button label="Enter Code Manually" variant="secondary" onPress={() => setManualOpen(true)} />
              )
            ) : null}

            {step === 'email' ? (
              <>
                <Input
                  label="Email"
                  placeholder="you@yourcompany.com"
                  keyboardType="email-address"
                  autoCapitalize="none"
                  autoCorrect={false}
                  autoComplete="email"
                  textContentType="emailAddress"
                  value={email}
                  editable={!busy}
                  onChangeText={edit(setEmail)}
                />
                <Input
                  label="Password"
                  placeholder="Your portal password"
                  secureTextEntry
                  showPasswordToggle
                  value={password}
                  editable={!busy}
                  returnKeyType="done"
                  onChangeText={edit(setPassword)}
                  onSubmitEditing={submitEmail}
                />
                <Button label="Sign In" onPress={submitEmail} loading={busy} />
                <BackLink onPress={() => setStep('start')} disabled={busy} />
              </>
            ) : null}

            {step === 'mfa_challenge' ? (
              <>
                {codeField(challengeCode, setChallengeCode, submitChallenge)}
                <Button label="Verify" onPress={submitChallenge} loading={busy} />
                <BackLink
                  disabled={busy}
                  onPress={() => {
                    setChallengeCode('');
                    setStep('email');
                  }}
                />
              </>
            ) : null}

            {step === 'setup_qr' ? (
              <>
                {qrCode ? <Image source={{ uri: qrCode }} style={styles.qr} accessibilityLabel="QR code" /> : null}
                <Text variant="helper">Or enter this key manually:</Text>
                <Text selectable semibold testID="mfa-secret">
                  {setupSecret}
                </Text>
                <Button label="Next" onPress={() => setStep('setup_verify')} />
              </>
            ) : null}

            {step === 'setup_verify' ? (
              <>
                {codeField(setupCode, setSetupCode, submitSetup)}
                <Button label="Complete Setup" onPress={submitSetup} loading={busy} />
                <BackLink
                  disabled={busy}
                  onPress={() => {
                    setSetupCode('');
                    setStep('setup_qr');
                  }}
                />
              </>
            ) : null}

            {step === 'setup_codes' ? (
              <>
                <View style={styles.codes}>
                  {backupCodes.map((code) => (
                    <Text key={code} selectable style={styles.code} testID="backup-code">
                      {code}
                    </Text>
                  ))}
                </View>
                <Button label="I've Saved These Codes" onPress={releaseSignInHold} />
              </>
            ) : null}
          </Card>

          {step === 'start' ? (
            <View style={styles.alt}>
              <View style={styles.divider}>
                <View style={[styles.rule, { backgroundColor: colors.border.default }]} />
                <Text variant="helper">or</Text>
                <View style={[styles.rule, { backgroundColor: colors.border.default }]} />
              </View>
              <Pressable
                accessibilityRole="link"
                accessibilityLabel="Sign in with email"
                onPress={() => {
                  setError(null);
                  setStep('email');
                }}
              >
                <Text semibold style={{ color: brand.coral }}>
                  Sign in with email ›
                </Text>
              </Pressable>
            </View>
          ) : null}
        </Animated.View>

        <Text variant="caption" style={styles.version} testID="version-line">
          {versionLine(version, Constants.expoConfig?.runtimeVersion, null)}
        </Text>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  // 1 → 1.05 → 1, 1 s each way, after the 900 ms entrance.
  breatheOnWeb: {
    animationKeyframes: [{ '0%': { transform: 'scale(1)' }, '100%': { transform: 'scale(1.05)' } }],
    animationDuration: '1000ms',
    animationDelay: '900ms',
    animationDirection: 'alternate',
    animationIterationCount: 'infinite',
    animationTimingFunction: 'ease-in-out',
  } as object,
  page: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: spacing.lg },
  column: { width: '100%', maxWidth: 420, gap: spacing.lg },
  branding: { alignItems: 'center', gap: spacing.xs },
  icon: { width: 80, height: 80, borderRadius: 18, alignItems: 'center', justifyContent: 'center' },
  wordmark: { letterSpacing: 2 },
  card: { padding: spacing['2xl'], gap: spacing.lg },
  cardCompact: { padding: spacing.lg, gap: spacing.md },
  error: { padding: spacing.md, borderRadius: 8, backgroundColor: `${semantic.error}18` },
  back: { textAlign: 'center', paddingVertical: spacing.sm },
  qr: { width: 180, height: 180, alignSelf: 'center' },
  codes: { flexDirection: 'row', flexWrap: 'wrap', gap: spacing.sm },
  code: { width: '47%', fontFamily: 'monospace', textAlign: 'center', paddingVertical: spacing.xs },
  alt: { alignItems: 'center', gap: spacing.md, marginTop: spacing.lg },
  divider: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm, alignSelf: 'stretch' },
  rule: { flex: 1, height: 1 },
  version: { textAlign: 'center' },
});
