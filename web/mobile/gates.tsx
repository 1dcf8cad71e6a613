// The app-lock and keyguard gates the root layout mounts over every screen (./AppLockGate,
// ./KeyguardGate). On the desktop app lock is unsupported and no lock probe answers, so both
// render nothing.
export { AppLockGate } from './AppLockGate';
export { KeyguardGate } from './KeyguardGate';
