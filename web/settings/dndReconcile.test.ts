import { dndFailureMessage, reconcileDnd, type DndReconcileInput } from './dndReconcile';

const base: DndReconcileInput = { queued: null, reconciled: false, migrated: null, local: false, server: false };

describe('reconcileDnd', () => {
  it.each<[string, Partial<DndReconcileInput>, ReturnType<typeof reconcileDnd>]>([
    ['queued on, server off: write on', { queued: true }, { kind: 'apply-queued', write: true }],
    ['queued on, server already on: nothing to write', { queued: true, server: true }, { kind: 'apply-queued', write: null }],
    ['queued off, server on: write off', { queued: false, server: true, local: false }, { kind: 'apply-queued', write: false }],
    ['a queue wins over an earlier reconcile', { queued: true, reconciled: true }, { kind: 'apply-queued', write: true }],
    ['reconciled, server on, local off: local follows', { reconciled: true, server: true }, { kind: 'mirror', setLocal: true }],
    ['reconciled, server off, local on: local follows', { reconciled: true, local: true }, { kind: 'mirror', setLocal: false }],
    ['reconciled and equal: nothing', { reconciled: true, local: true, server: true }, { kind: 'mirror', setLocal: null }],
    ['not reconciled, flag unknown: read it', {}, { kind: 'read-flag' }],
    [
      'first run, server on, local off: adopt, store flag',
      { migrated: false, server: true },
      { kind: 'adopt-server', storeFlag: true, setLocal: true },
    ],
    ['first run, both off: adopt, store flag', { migrated: false }, { kind: 'adopt-server', storeFlag: true, setLocal: null }],
    [
      'flag stored, local on, server off: the server wins',
      { migrated: true, local: true },
      { kind: 'adopt-server', storeFlag: false, setLocal: false },
    ],
    ['first run, local on, server off: migrate', { migrated: false, local: true }, { kind: 'migrate' }],
  ])('%s', (_name, input, step) => {
    expect(reconcileDnd({ ...base, ...input })).toEqual(step);
  });
});

describe('dndFailureMessage', () => {
  it.each([
    ['Your plan does not include Do Not Disturb', 'Your plan does not include Do Not Disturb'],
    ['HTTP 500', 'Please try again.'],
    ['HTTP 403', 'Please try again.'],
    ['', 'Please try again.'],
    [null, 'Please try again.'],
    ['HTTPS is required', 'HTTPS is required'],
  ])('%p → %p', (text, shown) => {
    expect(dndFailureMessage(text)).toBe(shown);
  });
});
