export { default } from '../settings/screens/OnboardingScreen';
