// Do-not-disturb kept in step between the local preference (the call engine rejects calls with
// 486 while it is on) and the extension's feature flag on the service (every device of the user).
import AsyncStorage from '@react-native-async-storage/async-storage';
import { useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef } from 'react';

import { dndFailureMessage, dndMigrationKey, reconcileDnd } from '../dndReconcile';
import { dndShared, useDndShared } from '../dndShared';
import { failureText } from '../failures';
import {
  getToken,
  infoAlert,
  jwtIdentityClaims,
  onAppStateChange,
  orgIdOf,
  request,
  useAuth,
  usePreferences,
  type ApiEnvelope,
} from '../frame';

export const DND_ERROR_TITLE = "Couldn't change Do Not Disturb";
export const DND_LOCAL_ONLY_NOTICE =
  "Do Not Disturb is on for this device only. We couldn't turn it on for your extension, so your other phones still ring. We'll try again next time you open Orvik.";
export const DND_EXTENSION_LOADING = 'Your extension is still loading. Try again in a moment.';
export const DND_QUERY_ROOT = 'my-extension-dnd';

export interface MyExtension {
  id?: string;
  userFeatures?: { dndEnabled?: unknown };
  [key: string]: unknown;
}
type ExtensionEnvelope = ApiEnvelope<MyExtension>;

export interface ServerDndState {
  enabled: boolean;
  setEnabled: (value: boolean) => void;
  isSaving: boolean;
  serverBacked: boolean;
}

export const dndQueryKey = (orgId: string | null, userId: string | null) => [DND_QUERY_ROOT, orgId, userId] as const;

/** The extension record; refused when the current token belongs to another organisation. */
export async function fetchMyExtension(orgId: string | null): Promise<ExtensionEnvelope> {
  const answer = await request<ExtensionEnvelope>('/v2/portal/vorn/my/extension');
  if (orgId !== null) {
    let claim: string | null = null;
    try {
      claim = jwtIdentityClaims(await getToken())?.orgId ?? null;
    } catch {
      claim = null;
    }
    if (claim && claim !== orgId) throw new Error('extension fetch discarded: the token is for another org');
  }
  return answer;
}

const patchDnd = (extensionId: string, value: boolean) =>
  request(`/v2/portal/vorn/extensions/${encodeURIComponent(extensionId)}/features`, {
    method: 'PATCH',
    body: { dndEnabled: value },
  });

const serverFlagOf = (envelope: ExtensionEnvelope | undefined) => envelope?.data?.userFeatures?.dndEnabled === true;

function withFlag(envelope: ExtensionEnvelope | undefined, value: boolean): ExtensionEnvelope | undefined {
  if (!envelope?.data) return envelope;
  return { ...envelope, data: { ...envelope.data, userFeatures: { ...envelope.data.userFeatures, dndEnabled: value } } };
}

async function readFlag(extensionId: string): Promise<boolean> {
  try {
    return (await AsyncStorage.getItem(dndMigrationKey(extensionId))) === '1';
  } catch {
    return false;
  }
}

function storeFlag(extensionId: string): void {
  AsyncStorage.setItem(dndMigrationKey(extensionId), '1').catch(() => undefined);
}

const refetch = (client: QueryClient, key: readonly unknown[]) => client.invalidateQueries({ queryKey: key });

export function useServerDnd(): ServerDndState {
  const { user } = useAuth();
  const { preferences, isLoaded, setPreference } = usePreferences();
  const queryClient = useQueryClient();
  const orgId = orgIdOf(user);
  const userId = user?.id == null ? null : String(user.id);
  const key = useMemo(() => dndQueryKey(orgId, userId), [orgId, userId]);
  const accountKey = userId === null ? null : `${userId}:${orgId ?? ''}`;
  const scope = preferences.accountScopeKey;
  const accountOk = scope === undefined || scope === accountKey;

  const query = useQuery({
    queryKey: key,
    queryFn: () => fetchMyExtension(orgId),
    enabled: userId !== null,
    retry: false,
    staleTime: 30000,
  });
  // Loaded once a record arrived; a later failed refetch keeps the last one.
  const loaded = query.data !== undefined;
  const extensionId = typeof query.data?.data?.id === 'string' ? query.data.data.id : null;
  const server = serverFlagOf(query.data);

  // Shared with the other mounted hook (the tab frame's and More's): one migration between them.
  const shared = useDndShared(accountKey);
  const localOnly = shared.localOnly;
  const migrating = extensionId !== null && shared.migrating.has(extensionId);
  const run = useRef(0);
  const local = useRef(preferences.doNotDisturb);
  local.current = preferences.doNotDisturb === true;
  const current = useRef({ accountKey, extensionId });
  current.current = { accountKey, extensionId };
  // The setter changes with every preference: read through a ref, it does not restart the reconciliation.
  const setPreferenceRef = useRef(setPreference);
  setPreferenceRef.current = setPreference;

  const toggle = useMutation({
    meta: { suppressGlobalError: true },
    mutationFn: async ({ value, key: k }: { value: boolean; key: readonly unknown[] }) => {
      const id = queryClient.getQueryData<ExtensionEnvelope>(k)?.data?.id;
      if (typeof id !== 'string' || !id) throw new Error(DND_EXTENSION_LOADING);
      await patchDnd(id, value);
    },
    onMutate: async ({ value, key: k }) => {
      await queryClient.cancelQueries({ queryKey: k });
      const previous = queryClient.getQueryData<ExtensionEnvelope>(k);
      const previousLocal = local.current;
      queryClient.setQueryData(k, withFlag(previous, value));
      setPreference('doNotDisturb', value);
      return { previous, previousLocal };
    },
    onError: (error, { key: k }, saved) => {
      if (saved) {
        queryClient.setQueryData(k, saved.previous);
        // Back to what the device had before the toggle, whatever was requested.
        setPreference('doNotDisturb', saved.previousLocal);
      }
      infoAlert(DND_ERROR_TITLE, dndFailureMessage(failureText(error)));
    },
    onSettled: (_d, _e, { key: k }) => refetch(queryClient, k),
  });
  const mutateToggle = toggle.mutate;

  // While a migration runs, or after it failed, the line refuses calls on the local preference alone.
  const serverBacked = loaded && extensionId !== null && !localOnly && !migrating && accountOk;

  useEffect(() => {
    if (!loaded || extensionId === null || !isLoaded || localOnly || !accountOk) return;
    const mine = ++run.current;
    const snapshot = { accountKey, extensionId };
    const stillCurrent = () =>
      run.current === mine && current.current.accountKey === snapshot.accountKey && current.current.extensionId === snapshot.extensionId;

    const step = (migrated: boolean | null): void => {
      // the shared state as it is now: the other hook may have moved it since this render
      const now = dndShared.current();
      if (now.migrating.has(extensionId)) return;
      const next = reconcileDnd({
        queued: now.queued,
        reconciled: now.reconciled.has(extensionId),
        migrated,
        local: local.current,
        server,
      });
      switch (next.kind) {
        case 'apply-queued':
          dndShared.takeQueued();
          dndShared.markReconciled(extensionId);
          storeFlag(extensionId);
          if (next.write !== null) mutateToggle({ value: next.write, key });
          return;
        case 'mirror':
          if (next.setLocal !== null) setPreferenceRef.current('doNotDisturb', next.setLocal);
          return;
        case 'read-flag':
          void readFlag(extensionId).then((flag) => {
            if (stillCurrent()) step(flag);
          });
          return;
        case 'adopt-server':
          dndShared.markReconciled(extensionId);
          if (next.storeFlag) storeFlag(extensionId);
          if (next.setLocal !== null) setPreferenceRef.current('doNotDisturb', next.setLocal);
          return;
        case 'migrate': {
          // the other mounted hook may have started it already
          const generation = dndShared.startMigration(extensionId);
          if (generation === null) return;
          patchDnd(extensionId, true).then(
            () => {
              if (!dndShared.endMigration(generation, extensionId, true).current) return;
              storeFlag(extensionId);
              queryClient.setQueryData(key, withFlag(queryClient.getQueryData<ExtensionEnvelope>(key), true));
              // a toggle made while it ran goes to the server now
              const wanted = dndShared.takeQueued();
              if (wanted === false) mutateToggle({ value: false, key });
              else void refetch(queryClient, key);
            },
            () => {
              if (dndShared.endMigration(generation, extensionId, false).noticeDue) infoAlert(DND_ERROR_TITLE, DND_LOCAL_ONLY_NOTICE);
            },
          );
        }
      }
    };
    step(null);
    // the key follows the account; the client and the toggle never change
  }, [server, extensionId, isLoaded, localOnly, accountOk, accountKey, loaded, migrating, key, mutateToggle, queryClient]);

  useEffect(
    () => () => {
      run.current += 1;
    },
    [],
  );

  const setEnabled = useCallback(
    (value: boolean) => {
      if (serverBacked) {
        mutateToggle({ value, key });
        return;
      }
      setPreference('doNotDisturb', value);
      // for the server once it is known, or once the migration has gone through
      if (!loaded || migrating) dndShared.queue(value);
    },
    [serverBacked, mutateToggle, setPreference, loaded, migrating, key],
  );

  return {
    enabled: serverBacked ? server : preferences.doNotDisturb === true,
    setEnabled,
    isSaving: toggle.isPending || migrating,
    serverBacked,
  };
}

/** Keeps do-not-disturb reconciled while mounted and re-reads the server flag on every return to the app. */
export function useServerDndSync(): void {
  useServerDnd();
  const queryClient = useQueryClient();
  useEffect(
    () =>
      onAppStateChange((state) => {
        if (state === 'active') void queryClient.refetchQueries({ queryKey: [DND_QUERY_ROOT] });
      }),
    [queryClient],
  );
}
