// App-lock and keyguard gates in their desktop form: app lock is unsupported here and no lock
// probe answers outside Android, so both render nothing. Exports: AppLockGate, KeyguardGate.
export function AppLockGate(): null {
  return null;
}

export function KeyguardGate(): null {
  return null;
}
