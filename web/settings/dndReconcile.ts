// What the do-not-disturb reconciliation does next for one extension, given what is known now.
// The server flag is the truth once an extension has been reconciled; a device that had
// do-not-disturb on before the server knew about it pushes it up once per extension.

export interface DndReconcileInput {
  /** A toggle made before the extension first loaded, or null. */
  queued: boolean | null;
  /** The extension was already reconciled in this mount. */
  reconciled: boolean;
  /** The stored migration flag: true/false once read, null while not read yet. */
  migrated: boolean | null;
  local: boolean;
  server: boolean;
}

export type DndStep =
  /** Apply the queued toggle: mark reconciled, store the flag and write `write` unless it is null. */
  | { kind: 'apply-queued'; write: boolean | null }
  /** Copy the server flag into the local preference when `setLocal` is not null. */
  | { kind: 'mirror'; setLocal: boolean | null }
  | { kind: 'read-flag' }
  /** Mark reconciled, store the flag when `storeFlag`, copy the server flag when `setLocal` is set. */
  | { kind: 'adopt-server'; storeFlag: boolean; setLocal: boolean | null }
  /** First time for this extension with the device on and the server off: push "on" up. */
  | { kind: 'migrate' };

export function reconcileDnd({ queued, reconciled, migrated, local, server }: DndReconcileInput): DndStep {
  if (queued !== null) return { kind: 'apply-queued', write: queued === server ? null : queued };
  const differs = server === local ? null : server;
  if (reconciled) return { kind: 'mirror', setLocal: differs };
  if (migrated === null) return { kind: 'read-flag' };
  if (migrated || !local || server) return { kind: 'adopt-server', storeFlag: !migrated, setLocal: differs };
  return { kind: 'migrate' };
}

export const dndMigrationKey = (extensionId: string): string => `@orvik_dnd_migrated:${extensionId}`;

export const DND_RETRY_TEXT = 'Please try again.';

/** The message of a failed toggle: the failure's own text unless it only names an HTTP status. */
export function dndFailureMessage(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  return t === '' || /^HTTP \d/.test(t) ? DND_RETRY_TEXT : t;
}
