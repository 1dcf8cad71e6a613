import { renderHook } from '@testing-library/react-native';

import { confirmAlert, DIALOG_HOST_ID, infoAlert } from '../ui/alerts';
import { useCallComesFirst } from './callFirst';

const open = () => document.getElementById(DIALOG_HOST_ID)?.querySelectorAll('[role="alertdialog"]').length ?? 0;

it.each([
  [
    'an information ("Call not connected")',
    (cb: jest.Mock) => infoAlert('Call not connected', 'Ask the caller to try again.', { onOk: cb }),
  ],
  [
    'a confirmation, answered with cancel',
    (cb: jest.Mock) =>
      confirmAlert({
        title: 'Delete?',
        confirmText: 'Delete',
        onConfirm: () => {
          throw new Error('confirmed');
        },
        onCancel: cb,
      }),
  ],
])('%s closes when a call starts ringing', (_n, show) => {
  const safe = jest.fn();
  const hook = renderHook(({ ringing }: { ringing: boolean }) => useCallComesFirst(ringing), { initialProps: { ringing: false } });
  show(safe);
  expect(open()).toBe(1);
  hook.rerender({ ringing: true });
  expect(open()).toBe(0);
  expect(safe).toHaveBeenCalledTimes(1);
  // a dialog raised while it rings (the call's own errors) stays
  infoAlert('Microphone Required');
  hook.rerender({ ringing: true });
  expect(open()).toBe(1);
  hook.unmount();
});
