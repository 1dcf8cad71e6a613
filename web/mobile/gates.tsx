// App-lock and keyguard gates in their desktop form: nothing is locked here, so both render
// nothing. Exports: AppLockGate, KeyguardGate.
export function AppLockGate(): null {
  return null;
}

export function KeyguardGate(): null {
  return null;
}
