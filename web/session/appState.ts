import { AppState, type AppStateStatus } from 'react-native';

export type AppPhase = 'active' | 'background';

// In the web view the application state is the page's visibility.
export function currentAppState(): AppPhase {
  return AppState.currentState === 'active' ? 'active' : 'background';
}

export function onAppStateChange(listener: (state: AppPhase) => void): () => void {
  const sub = AppState.addEventListener('change', (s: AppStateStatus) => listener(s === 'active' ? 'active' : 'background'));
  return () => sub.remove();
}
