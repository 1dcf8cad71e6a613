// Onboarding's steps and its one-time mark. The mark lives in plain web storage (not account-scoped):
// onboarding is shown once per installation, whoever signs in first.
import AsyncStorage from '@react-native-async-storage/async-storage';

export const ONBOARDING_SEEN_KEY = '@orvik_onboarding_seen';

export type OnboardingStepId = 'notifications' | 'e911' | 'dialer';

export interface OnboardingStep {
  id: OnboardingStepId;
  title: string;
  body: string;
  actionLabel: string;
}

export const ONBOARDING_STEPS: readonly OnboardingStep[] = [
  {
    id: 'notifications',
    title: 'Stay reachable',
    body: 'Allow notifications so Orvik can ring you for inbound calls and surface new SMS, faxes, and voicemails. Without notifications you may miss calls when the app is backgrounded.',
    actionLabel: 'Allow Notifications',
  },
  {
    id: 'e911',
    title: 'Your emergency location',
    body: "On your phone, Orvik hands 911 to your phone's dialer, so your carrier supplies your location and callback number. On Orvik Desktop and the web app, 911 uses the E911 address your organization set. You can review it in More → Emergency Location.",
    actionLabel: 'Review my location',
  },
  {
    id: 'dialer',
    title: "You're ready to call",
    body: "Open the dialer to make your first call. You can also browse recents, voicemail, and your org's directory from the Calls tab.",
    actionLabel: 'Open Dialer',
  },
];

/** What pressing a control does: whether the seen mark is stored, and where the screen goes. */
export type OnboardingOutcome = { markSeen: boolean; go: 'next' } | { markSeen: boolean; replace: string };

export function onboardingOutcome(press: 'skip' | OnboardingStepId): OnboardingOutcome {
  switch (press) {
    case 'skip':
      return { markSeen: true, replace: '/(tabs)' };
    case 'notifications':
      // only advances: the screen itself asks for no permission
      return { markSeen: false, go: 'next' };
    case 'e911':
      return { markSeen: true, replace: '/(tabs)/more?e911=1' };
    case 'dialer':
      return { markSeen: true, replace: '/(tabs)/calls/dialpad' };
  }
}

/** The step a settled horizontal scroll shows. */
export function stepAtOffset(offsetX: number, pageWidth: number, count = ONBOARDING_STEPS.length): number {
  if (!(pageWidth > 0)) return 0;
  return Math.min(count - 1, Math.max(0, Math.round(offsetX / pageWidth)));
}

/** A storage failure is ignored: onboarding then shows again at the next run. */
export async function markOnboardingSeen(): Promise<void> {
  try {
    await AsyncStorage.setItem(ONBOARDING_SEEN_KEY, '1');
  } catch {
    // shown again next run
  }
}

/** Whether onboarding still has to be shown; an unreadable storage counts as seen, so it never traps the user. */
export async function onboardingPending(): Promise<boolean> {
  try {
    return !(await AsyncStorage.getItem(ONBOARDING_SEEN_KEY));
  } catch {
    return false;
  }
}
