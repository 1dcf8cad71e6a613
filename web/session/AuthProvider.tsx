import AsyncStorage from '@react-native-async-storage/async-storage';
import { useQueryClient } from '@tanstack/react-query';
import React, { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';

import { onAppStateChange } from './appState';
import { accountScopeOf, clearAccountScoped, orgIdOf } from './accountScope';
import { clearSipBootIdentity, type SipBootIdentity } from './bootIdentity';
import { identifyForTelemetry, isDesktopShell, requestPermission, traceLaunch, usePreferences } from './frame';
import { jwtIdentityClaims } from './identity';
import { isCallActiveNow, registerOrgSwitchBridge } from './orgSwitchBridge';
import { OrgSwitchError } from './orgSwitchError';
import {
  authApi,
  isTransientSessionFailure,
  markSessionEnded,
  registerAuthEvictionHandler,
  registerTokenRefreshListener,
  tokenFromEnvelope,
  type ApiEnvelope,
} from './request';
import { breadcrumb, clearTelemetryUser } from './telemetry';
import { clearTokens, getRefreshToken, getToken, hasStoredSessionCredential, setToken } from './tokenStorage';
import { clearPushCallBuffer } from '../mobile/pushCalls';
import { forgetPushTokenLocally, maybeRefreshOnForeground, registerPushToken, unregisterPushToken } from './pushRegistration';

export type Product = 'vorn' | 'plorn' | (string & {});

export interface SessionUser {
  id: string;
  email?: string;
  name?: string;
  role?: string;
  organizationId?: string | null;
  subscribedProducts?: string[];
  enabledProducts?: string[];
  orgPermissions?: string[];
  extensionId?: string | null;
  extensionNumber?: string | null;
  hipaaModeEnabled?: boolean;
  [key: string]: unknown;
}

export interface AvailableOrganization {
  orgId: string;
  name: string;
  [key: string]: unknown;
}

export type LoginOutcome =
  { status: 'success' } | { status: 'mfa_required'; tempToken: string } | { status: 'mfa_setup_required'; tempToken: string };

export interface AuthContextValue {
  user: SessionUser | null;
  availableOrgs: AvailableOrganization[];
  isAuthenticated: boolean;
  isLoading: boolean;
  isSwitchingOrg: boolean;
  sipBootIdentity: SipBootIdentity | null;
  sessionOffline: boolean;
  login: (email: string, password: string) => Promise<LoginOutcome>;
  verifyMfa: (tempToken: string, code: string) => Promise<void>;
  completeMfaSetup: (tempToken: string, secret: string, code: string) => Promise<string[]>;
  provisionLogin: (code: string) => Promise<LoginOutcome>;
  logout: () => Promise<void>;
  refreshSession: () => Promise<void>;
  hasProduct: (product: Product) => boolean;
  deleteAccount: () => Promise<void>;
  switchOrg: (orgId: string) => Promise<void>;
}

export const OFFLINE_SESSION_RETRY_DELAYS_MS = [5000, 15000, 30000, 60000];
export const NOTIFICATION_PERMISSION_FLAG = 'orvik:notification-permission-requested';

type RestoreResult = 'signed-in' | 'signed-out' | 'transient' | 'superseded';

export function userHasProduct(user: SessionUser | null | undefined, product: Product): boolean {
  if (!user) return false;
  if (user.role === 'super') return true;
  const subscribed = Array.isArray(user.subscribedProducts) ? user.subscribedProducts : [];
  const enabled = Array.isArray(user.enabledProducts) ? user.enabledProducts : [];
  return subscribed.includes(product) || enabled.includes(product);
}

const AuthContext = createContext<AuthContextValue | null>(null);

/** What a signed-out account leaves behind on this device: no push registration, no buffered call push. */
function forgetPushState(): void {
  forgetPushTokenLocally();
  clearPushCallBuffer();
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}

async function askNotificationPermissionOnce(): Promise<void> {
  try {
    if ((await AsyncStorage.getItem(NOTIFICATION_PERMISSION_FLAG)) === '1') return;
  } catch {
    return;
  }
  try {
    await requestPermission();
  } catch {
    // settled either way
  }
  try {
    await AsyncStorage.setItem(NOTIFICATION_PERMISSION_FLAG, '1');
  } catch {
    // ignore
  }
}

export function AuthProvider({ children }: { children: React.ReactNode }) {
  const queryClient = useQueryClient();
  const preferences = usePreferences();

  const [user, setUserState] = useState<SessionUser | null>(null);
  const [availableOrgs, setAvailableOrgs] = useState<AvailableOrganization[]>([]);
  const [isLoading, setIsLoading] = useState(true);
  const [isSwitchingOrg, setIsSwitchingOrg] = useState(false);
  const [sessionOffline, setSessionOffline] = useState(false);

  const userRef = useRef<SessionUser | null>(null);
  const prefsRef = useRef(preferences);
  prefsRef.current = preferences;
  const generation = useRef(0);
  const mounted = useRef(true);
  const inflightRestore = useRef<Promise<RestoreResult> | null>(null);
  const offlineMode = useRef(false);
  const offlineAttempt = useRef(0);
  const offlineTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const switching = useRef(false);

  const setUser = useCallback((next: SessionUser | null) => {
    userRef.current = next;
    setUserState(next);
  }, []);

  const clearServerCache = useCallback(async () => {
    try {
      await queryClient.cancelQueries();
    } catch {
      // ignore
    }
    queryClient.clear();
  }, [queryClient]);

  const clearOfflineTimer = () => {
    if (offlineTimer.current) clearTimeout(offlineTimer.current);
    offlineTimer.current = null;
  };

  const resetOffline = useCallback(() => {
    clearOfflineTimer();
    offlineAttempt.current = 0;
    offlineMode.current = false;
    if (mounted.current) setSessionOffline(false);
  }, []);

  const dropUser = useCallback(() => {
    setUser(null);
    setAvailableOrgs([]);
    clearTelemetryUser();
  }, [setUser]);

  const applySignIn = useCallback(
    (nextUser: SessionUser, orgs: unknown) => {
      resetOffline();
      setUser(nextUser);
      if (Array.isArray(orgs)) setAvailableOrgs(orgs as AvailableOrganization[]);
      try {
        identifyForTelemetry(nextUser);
      } catch {
        // ignore
      }
      void registerPushToken().catch(() => undefined);
    },
    [resetOffline, setUser],
  );

  const signOutPath = useCallback(async (): Promise<RestoreResult> => {
    forgetPushState();
    await clearAccountScoped(accountScopeOf(userRef.current));
    await clearTokens();
    resetOffline();
    dropUser();
    return 'signed-out';
  }, [dropUser, resetOffline]);

  // Restores are started through restoreRef so timers and listeners always
  // reach the latest closure.
  const restoreRef = useRef<(opts: { cold: boolean; keepUserOnTransient?: boolean }) => Promise<RestoreResult>>(async () => 'superseded');

  const retryNow = useCallback((): Promise<RestoreResult> | undefined => {
    if (inflightRestore.current) return inflightRestore.current;
    if (!offlineMode.current) return undefined;
    const run = restoreRef.current({ cold: true }).finally(() => {
      if (inflightRestore.current === run) inflightRestore.current = null;
    });
    inflightRestore.current = run;
    return run;
  }, []);

  const scheduleOfflineRetry = useCallback(() => {
    clearOfflineTimer();
    if (!mounted.current || !offlineMode.current) return;
    // The ladder keeps climbing while the window is hidden: the app lives on
    // in the menu bar and must sign in again as soon as the service answers.
    const delay = OFFLINE_SESSION_RETRY_DELAYS_MS[Math.min(offlineAttempt.current, OFFLINE_SESSION_RETRY_DELAYS_MS.length - 1)];
    offlineAttempt.current += 1;
    offlineTimer.current = setTimeout(() => {
      offlineTimer.current = null;
      void retryNow();
    }, delay);
  }, [retryNow]);

  const offlinePath = useCallback(
    async (_error: unknown, keepUserOnTransient: boolean): Promise<RestoreResult> => {
      if (keepUserOnTransient && userRef.current) return 'transient';
      if (userRef.current) dropUser();
      if (!(await hasStoredSessionCredential())) return signOutPath();
      try {
        traceLaunch('auth-session-offline', { attempt: offlineAttempt.current });
      } catch {
        // ignore
      }
      if (!offlineMode.current) {
        offlineMode.current = true;
        offlineAttempt.current = 0;
        if (mounted.current) setSessionOffline(true);
      }
      scheduleOfflineRetry();
      return 'transient';
    },
    [dropUser, scheduleOfflineRetry, signOutPath],
  );

  const restore = useCallback(
    async ({ cold, keepUserOnTransient = true }: { cold: boolean; keepUserOnTransient?: boolean }) => {
      const started = generation.current;
      const superseded = () => started !== generation.current || !mounted.current;
      try {
        // Nothing readable in the keychain: signed out for this run. The items
        // are left alone, since an unreadable keychain answers like an empty one.
        if (isDesktopShell()) {
          const [token, refreshToken] = await Promise.all([getToken(), getRefreshToken()]);
          if (superseded()) return 'superseded';
          if (!token && !refreshToken) {
            resetOffline();
            dropUser();
            return 'signed-out';
          }
        }
        let answer: ApiEnvelope;
        try {
          answer = await authApi.session({ coldStart: cold });
        } catch (error) {
          if (superseded()) return 'superseded';
          if (isTransientSessionFailure(error)) return await offlinePath(error, keepUserOnTransient);
          const outcome = await authApi.refreshWithOutcome().catch((e: unknown) => ({ kind: 'transient' as const, error: e }));
          if (superseded()) return 'superseded';
          if (!('token' in outcome)) {
            return outcome.kind === 'transient' ? await offlinePath(outcome.error, keepUserOnTransient) : await signOutPath();
          }
          try {
            answer = await authApi.session({});
          } catch (again) {
            if (superseded()) return 'superseded';
            return isTransientSessionFailure(again) ? await offlinePath(again, keepUserOnTransient) : await signOutPath();
          }
        }
        if (superseded()) return 'superseded';
        if (answer?.success && answer.data?.user) {
          applySignIn(answer.data.user, answer.data.availableOrganizations);
          return 'signed-in';
        }
        return await signOutPath();
      } finally {
        if (mounted.current) setIsLoading(false);
      }
    },
    [applySignIn, dropUser, offlinePath, resetOffline, signOutPath],
  );
  restoreRef.current = restore;

  const completeSignIn = useCallback(
    (data: { user: SessionUser; availableOrganizations?: unknown }) => {
      generation.current += 1;
      resetOffline();
      setUser(data.user);
      setAvailableOrgs(Array.isArray(data.availableOrganizations) ? (data.availableOrganizations as AvailableOrganization[]) : []);
      try {
        identifyForTelemetry(data.user);
      } catch {
        // ignore
      }
      void askNotificationPermissionOnce();
    },
    [resetOffline, setUser],
  );

  const login = useCallback(
    async (email: string, password: string): Promise<LoginOutcome> => {
      const answer = await authApi.login(email, password);
      if (!answer?.success || !answer.data) throw new Error(answer?.message || 'Login failed');
      const { requiresMfa, requiresMfaSetup, tempToken } = answer.data;
      if (requiresMfa && tempToken) return { status: 'mfa_required', tempToken };
      if (requiresMfaSetup && tempToken) return { status: 'mfa_setup_required', tempToken };
      completeSignIn(answer.data);
      return { status: 'success' };
    },
    [completeSignIn],
  );

  const provisionLogin = useCallback(
    async (code: string): Promise<LoginOutcome> => {
      const answer = await authApi.provision(code);
      if (!answer?.success || !answer.data) throw new Error(answer?.message || 'Provisioning failed');
      const { requiresMfa, tempToken } = answer.data;
      if (requiresMfa && tempToken) return { status: 'mfa_required', tempToken };
      completeSignIn(answer.data);
      return { status: 'success' };
    },
    [completeSignIn],
  );

  // A verified MFA answer must also carry a token (in data or data.tokens);
  // otherwise the screen would show a signed-in user without a session.
  const verifyMfa = useCallback(
    async (tempToken: string, code: string) => {
      const answer = await authApi.verifyMfaLogin(tempToken, code);
      if (!answer?.success || !answer.data?.user || !tokenFromEnvelope(answer)) {
        throw new Error(answer?.message || 'Verification failed');
      }
      completeSignIn(answer.data);
    },
    [completeSignIn],
  );

  const completeMfaSetup = useCallback(
    async (tempToken: string, secret: string, code: string): Promise<string[]> => {
      const answer = await authApi.mfaSetupComplete(tempToken, secret, code);
      if (!answer?.success || !answer.data?.user || !tokenFromEnvelope(answer)) {
        throw new Error(answer?.message || 'MFA setup failed');
      }
      completeSignIn(answer.data);
      return Array.isArray(answer.data.backupCodes) ? answer.data.backupCodes.map(String) : [];
    },
    [completeSignIn],
  );

  const logout = useCallback(async () => {
    const scope = accountScopeOf(userRef.current);
    await unregisterPushToken().catch(() => undefined);
    clearPushCallBuffer();
    try {
      await authApi.logout();
    } catch {
      await clearTokens();
    }
    markSessionEnded();
    generation.current += 1;
    resetOffline();
    prefsRef.current.clearAccountData();
    await clearAccountScoped(scope);
    dropUser();
    await clearServerCache();
  }, [clearServerCache, dropUser, resetOffline]);

  const deleteAccount = useCallback(async () => {
    const answer = await authApi.deleteAccount();
    if (!answer?.success) throw new Error(answer?.message || 'Account deletion failed');
    const scope = accountScopeOf(userRef.current);
    forgetPushState();
    prefsRef.current.clearAccountData();
    // the deleted account's scoped keys go too, as on sign-out
    await clearAccountScoped(scope);
    await clearTokens();
    markSessionEnded();
    generation.current += 1;
    resetOffline();
    dropUser();
    await clearServerCache();
  }, [clearServerCache, dropUser, resetOffline]);

  const refreshSession = useCallback(async () => {
    await restore({ cold: false });
  }, [restore]);

  const switchSignOut = useCallback(async (): Promise<never> => {
    await signOutPath();
    await clearServerCache();
    throw new OrgSwitchError('signed-out');
  }, [clearServerCache, signOutPath]);

  const switchOrg = useCallback(
    async (orgId: string) => {
      if (isCallActiveNow()) throw new OrgSwitchError('call-active');
      switching.current = true;
      setIsSwitchingOrg(true);
      void clearSipBootIdentity();
      try {
        const switched = await authApi.switchOrganization(orgId);
        if (!switched?.token) throw new Error('Organization switch failed');
        generation.current += 1;
        const started = generation.current;
        let answer: ApiEnvelope;
        try {
          answer = await authApi.session({ bearerToken: switched.token });
        } catch (error) {
          if (started !== generation.current) return;
          if (isTransientSessionFailure(error)) {
            await setToken(switched.token);
            await offlinePath(error, false);
            await clearServerCache();
            return;
          }
          await switchSignOut();
          return;
        }
        if (started !== generation.current) return;
        if (answer?.success && answer.data?.user) {
          await setToken(switched.token);
          applySignIn(answer.data.user, answer.data.availableOrganizations ?? switched.availableOrganizations);
          if (prefsRef.current.isLoaded) prefsRef.current.setAccountScope(accountScopeOf(answer.data.user));
          await clearServerCache();
          return;
        }
        await switchSignOut();
      } finally {
        switching.current = false;
        if (mounted.current) setIsSwitchingOrg(false);
      }
    },
    [applySignIn, clearServerCache, offlinePath, switchSignOut],
  );

  // Mount: cold restore, eviction handler, refresh listener, app-state hooks.
  useEffect(() => {
    mounted.current = true;
    const run = restore({ cold: true }).finally(() => {
      if (inflightRestore.current === run) inflightRestore.current = null;
    });
    inflightRestore.current = run;

    registerAuthEvictionHandler(() => {
      const scope = accountScopeOf(userRef.current);
      generation.current += 1;
      forgetPushState();
      prefsRef.current.clearAccountData();
      void clearAccountScoped(scope);
      void clearTokens();
      resetOffline();
      dropUser();
      void clearServerCache();
    });

    registerTokenRefreshListener((token) => {
      const current = userRef.current;
      if (!current || switching.current) return;
      const orgId = jwtIdentityClaims(token)?.orgId;
      if (!orgId || orgId === orgIdOf(current)) return;
      switching.current = true;
      setIsSwitchingOrg(true);
      void clearSipBootIdentity();
      breadcrumb('auth', 'refresh minted another org — following the token', undefined, 'warning');
      generation.current += 1;
      void restoreRef
        .current({ cold: false, keepUserOnTransient: false })
        .then(async (result) => {
          if (result !== 'superseded') await clearServerCache();
        })
        .catch(() => undefined)
        .finally(() => {
          switching.current = false;
          if (mounted.current) setIsSwitchingOrg(false);
        });
    });

    const stopAppState = onAppStateChange((state) => {
      if (offlineMode.current && state === 'active') {
        clearOfflineTimer();
        void retryNow();
      }
      if (state === 'active' && userRef.current) {
        void authApi.refresh().catch(() => undefined);
        void maybeRefreshOnForeground().catch(() => false);
      }
    });

    return () => {
      mounted.current = false;
      clearOfflineTimer();
      stopAppState();
      registerAuthEvictionHandler(null);
      registerTokenRefreshListener(null);
      registerOrgSwitchBridge(null);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- mount-only (a second run would restore again): the handlers read the latest state through refs
  }, []);

  // The preferences follow the signed-in account once both have settled.
  useEffect(() => {
    if (!preferences.isLoaded || isLoading) return;
    prefsRef.current.setAccountScope(user ? accountScopeOf(user) : null);
  }, [preferences.isLoaded, isLoading, user]);

  const switchOrgRef = useRef(switchOrg);
  switchOrgRef.current = switchOrg;
  useEffect(() => {
    registerOrgSwitchBridge({
      getActiveOrgId: () => orgIdOf(user),
      getAvailableOrgIds: () => availableOrgs.map((o) => String(o.orgId)),
      getUserId: () => (user?.id == null ? null : String(user.id)),
      switchOrg: (orgId) => switchOrgRef.current(orgId),
    });
  }, [user, availableOrgs]);

  const hasProduct = useCallback((product: Product) => userHasProduct(user, product), [user]);

  const value = useMemo<AuthContextValue>(
    () => ({
      user,
      availableOrgs,
      isAuthenticated: user !== null,
      isLoading,
      isSwitchingOrg,
      sipBootIdentity: null,
      sessionOffline: user === null && sessionOffline,
      login,
      verifyMfa,
      completeMfaSetup,
      provisionLogin,
      logout,
      refreshSession,
      hasProduct,
      deleteAccount,
      switchOrg,
    }),
    [
      user,
      availableOrgs,
      isLoading,
      isSwitchingOrg,
      sessionOffline,
      login,
      verifyMfa,
      completeMfaSetup,
      provisionLogin,
      logout,
      refreshSession,
      hasProduct,
      deleteAccount,
      switchOrg,
    ],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
