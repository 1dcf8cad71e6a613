// Settings and preferences: what other parts of the app may use.
export { ONBOARDING_SEEN_KEY, onboardingPending } from './onboarding';
