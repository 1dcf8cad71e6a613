// Public names of the settings layer for the frame, the routes and neighbouring subsystems.
export { useServerDnd, useServerDndSync, DND_ERROR_TITLE, DND_LOCAL_ONLY_NOTICE, type ServerDndState } from './queries/dnd';
export {
  confirmDispatchableLocation,
  getDispatchableLocation,
  hasLiveConfirmation,
  useDispatchableLocation,
  type DispatchableLocation,
  type LocationChoice,
} from './queries/e911';
export { ConfirmLocationPrompt } from './screens/ConfirmLocationPrompt';
export { DispatchableLocationChoices } from './screens/DispatchableLocationChoices';
export { normalizeBlockNumber, showBlockedNumbersEntry, blockedNumbersGateMessage } from './blockedNumbers';
export { NOTIFICATION_TYPES, NOTIFICATION_TYPE_LIST, visibleNotificationTypes, canReceive, setOverrideCell } from './notificationPrefs';
export { ONBOARDING_SEEN_KEY, onboardingPending } from './onboarding';
