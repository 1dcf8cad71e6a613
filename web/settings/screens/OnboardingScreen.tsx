// Onboarding: three swipeable pages shown once per installation after the first sign-in. "Skip"
// and the two last steps' actions store the seen mark; merely reaching the last page does not.
import { useRouter } from 'expo-router';
import { ArrowRight, Bell, Check, MapPin, Phone } from 'lucide-react-native';
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { NativeScrollEvent, NativeSyntheticEvent, Pressable, ScrollView, StyleSheet, useWindowDimensions, View } from 'react-native';
import { SafeAreaView } from 'react-native-safe-area-context';

import { Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, spacing } from '../../ui/tokens';
import { markOnboardingSeen, ONBOARDING_STEPS, onboardingOutcome, stepAtOffset, type OnboardingStepId } from '../onboarding';

const ICONS: Record<OnboardingStepId, typeof Bell> = { notifications: Bell, e911: MapPin, dialer: Phone };
// a scroll counts as settled once no scroll event came for this long (the web has no momentum-end event)
const SETTLE_MS = 120;

export default function OnboardingScreen() {
  const c = useColors();
  const router = useRouter();
  const window = useWindowDimensions();
  const [measured, setMeasured] = useState(0);
  const width = measured || window.width;
  const [step, setStep] = useState(0);
  const scroller = useRef<ScrollView>(null);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const last = step === ONBOARDING_STEPS.length - 1;
  const current = ONBOARDING_STEPS[step];

  // a new page width keeps the current step in view; steps move the page where they change
  const stepRef = useRef(step);
  stepRef.current = step;
  useEffect(() => {
    scroller.current?.scrollTo({ x: stepRef.current * width, animated: false });
  }, [width]);

  useEffect(
    () => () => {
      if (settle.current) clearTimeout(settle.current);
    },
    [],
  );

  const onScroll = useCallback(
    (e: NativeSyntheticEvent<NativeScrollEvent>) => {
      const x = e.nativeEvent.contentOffset.x;
      if (settle.current) clearTimeout(settle.current);
      settle.current = setTimeout(() => setStep(stepAtOffset(x, width)), SETTLE_MS);
    },
    [width],
  );

  const press = async (what: 'skip' | OnboardingStepId) => {
    const outcome = onboardingOutcome(what);
    if (outcome.markSeen) await markOnboardingSeen();
    if ('replace' in outcome) {
      // back onto the tab frame that opened onboarding (or in place of onboarding when none is below),
      // so no second tab frame is stacked on the first
      router.dismissTo(outcome.replace as never);
      return;
    }
    if (last) return;
    const next = step + 1;
    setStep(next);
    scroller.current?.scrollTo({ x: next * width, animated: true });
  };

  return (
    <SafeAreaView style={[styles.page, { backgroundColor: c.bg.page }]}>
      <View style={styles.top}>
        <Pressable accessibilityRole="link" accessibilityLabel="Skip onboarding" onPress={() => void press('skip')} style={styles.skip}>
          <Text semibold color={c.text.helper}>
            Skip
          </Text>
        </Pressable>
      </View>
      <View style={styles.pages} onLayout={(e) => setMeasured(e.nativeEvent.layout.width)}>
        <ScrollView
          ref={scroller}
          testID="onboarding-pages"
          horizontal
          pagingEnabled
          showsHorizontalScrollIndicator={false}
          scrollEventThrottle={32}
          onScroll={onScroll}
          onMomentumScrollEnd={(e) => setStep(stepAtOffset(e.nativeEvent.contentOffset.x, width))}
        >
          {ONBOARDING_STEPS.map((s) => {
            const Icon = ICONS[s.id];
            return (
              <View key={s.id} style={[styles.step, { width }]} testID={`onboarding-step-${s.id}`}>
                <View style={styles.circle}>
                  <Icon size={44} color={brand.coral} />
                </View>
                <Text semibold size="2xl" color={c.text.primary} accessibilityRole="header" style={styles.center}>
                  {s.title}
                </Text>
                <Text size="base" style={[styles.center, { lineHeight: 22 }]}>
                  {s.body}
                </Text>
              </View>
            );
          })}
        </ScrollView>
      </View>
      <View
        style={styles.dots}
        accessible
        accessibilityLabel={`Step ${step + 1} of ${ONBOARDING_STEPS.length}`}
        role="img"
        aria-label={`Step ${step + 1} of ${ONBOARDING_STEPS.length}`}
      >
        {ONBOARDING_STEPS.map((s, i) => (
          <View
            key={s.id}
            style={[styles.dot, i === step ? { width: 24, backgroundColor: brand.coral } : { backgroundColor: c.border.input }]}
          />
        ))}
      </View>
      <View style={styles.bottom}>
        <Button
          label={current.actionLabel}
          icon={last ? <Check size={18} color={brand.nearWhite} /> : <ArrowRight size={18} color={brand.nearWhite} />}
          onPress={() => void press(current.id)}
        />
      </View>
    </SafeAreaView>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1 },
  // clear of the browser's floating pop-out button in the top right corner
  top: { flexDirection: 'row', justifyContent: 'flex-end', paddingHorizontal: spacing.lg, paddingTop: spacing['4xl'] },
  skip: { minHeight: 44, minWidth: 44, paddingHorizontal: spacing.sm, alignItems: 'center', justifyContent: 'center' },
  pages: { flex: 1 },
  step: { flex: 1, alignItems: 'center', justifyContent: 'center', paddingHorizontal: 32, gap: spacing.lg },
  circle: { width: 96, height: 96, borderRadius: 48, backgroundColor: brand.coralTint15, alignItems: 'center', justifyContent: 'center' },
  center: { textAlign: 'center' },
  dots: { flexDirection: 'row', justifyContent: 'center', gap: 8, paddingVertical: spacing.lg },
  dot: { width: 8, height: 8, borderRadius: 4 },
  bottom: { paddingHorizontal: spacing['2xl'], paddingBottom: spacing['2xl'] },
});
