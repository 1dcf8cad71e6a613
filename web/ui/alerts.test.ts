import { confirmAlert, DIALOG_HOST_ID, infoAlert, optionsAlert } from './alerts';

const host = () => document.getElementById(DIALOG_HOST_ID)!;
const buttons = () => Array.from(host().querySelectorAll('button'));
const dialogs = () => host().querySelectorAll('[role="alertdialog"]');

const onConfirm = jest.fn();
const onCancel = jest.fn();
const onCancelCalled = () => {
  expect(onCancel).toHaveBeenCalledTimes(1);
  expect(onConfirm).not.toHaveBeenCalled();
};
beforeEach(() => {
  onConfirm.mockReset();
  onCancel.mockReset();
});
afterEach(() => host()?.replaceChildren());

describe('infoAlert / confirmAlert', () => {
  it('shows one dialog at a time; the replaced one never calls back', () => {
    const first = jest.fn();
    const second = jest.fn();
    infoAlert('First', 'one', { onOk: first });
    infoAlert('Second', 'two', { onOk: second });
    expect(dialogs()).toHaveLength(1);
    expect(host().textContent).toContain('Second');
    expect(host().textContent).not.toContain('First');
    buttons()[0].click();
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(dialogs()).toHaveLength(0);
  });

  it('sets title and message as text, never as markup', () => {
    infoAlert('<img src=x onerror=alert(1)>', '<b>bold</b>');
    expect(host().querySelector('img')).toBeNull();
    expect(host().querySelector('b')).toBeNull();
    expect(host().querySelector('h2')!.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(host().querySelector('p')!.textContent).toBe('<b>bold</b>');
  });

  it('confirm puts Cancel left and the confirm text right, each closing with its own callback', () => {
    const onConfirm = jest.fn();
    const onCancel = jest.fn();
    confirmAlert({ title: 'Delete?', confirmText: 'Delete', destructive: true, onConfirm, onCancel });
    expect(buttons().map((b) => b.textContent)).toEqual(['Cancel', 'Delete']);
    buttons()[0].click();
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
    confirmAlert({ title: 'Again', confirmText: 'Yes', cancelText: 'No', onConfirm, onCancel });
    buttons()[1].click();
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('a confirm replaced by an info alert never calls back', () => {
    const onConfirm = jest.fn();
    const onCancel = jest.fn();
    confirmAlert({ title: 'A', confirmText: 'OK', onConfirm, onCancel });
    infoAlert('B');
    buttons()[0].click();
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onCancel).not.toHaveBeenCalled();
  });
});

describe('the keyboard in a dialog', () => {
  const key = (k: string, shiftKey = false) =>
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true }));

  it.each([
    [
      'a destructive confirmation',
      () => confirmAlert({ title: 'Delete?', confirmText: 'Delete', destructive: true, onConfirm, onCancel }),
      'Cancel',
      onCancelCalled,
    ],
    [
      'a plain confirmation',
      () => confirmAlert({ title: 'Leave?', confirmText: 'Leave', cancelText: 'Stay', onConfirm, onCancel }),
      'Stay',
      onCancelCalled,
    ],
    ['an information', () => infoAlert('Call failed', 'Busy', { onOk: onCancel }), 'OK', onCancelCalled],
  ])('%s: first focus on the safe button, Escape answers with it', (_name, open, focused, check) => {
    open();
    expect(document.activeElement?.textContent).toBe(focused);
    key('Escape');
    check();
    expect(dialogs()).toHaveLength(0);
  });

  it('the Escape that answered a dialog does not reach the page behind it on release; the next one does', () => {
    const behind = jest.fn();
    const onUp = (e: KeyboardEvent) => e.key === 'Escape' && behind();
    document.addEventListener('keyup', onUp);
    const up = () => document.body.dispatchEvent(new KeyboardEvent('keyup', { key: 'Escape', bubbles: true }));
    infoAlert('Link copied', 'Copied');
    key('Escape');
    up();
    expect(dialogs()).toHaveLength(0);
    expect(behind).not.toHaveBeenCalled();
    up();
    expect(behind).toHaveBeenCalledTimes(1);
    document.removeEventListener('keyup', onUp);
  });

  it('a release that never came does not eat the next Escape', async () => {
    const behind = jest.fn();
    const onUp = (e: KeyboardEvent) => e.key === 'Escape' && behind();
    document.addEventListener('keyup', onUp);
    infoAlert('Link copied', 'Copied');
    key('Escape');
    await new Promise((r) => setTimeout(r, 0));
    // the next press and its release reach the page
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    document.body.dispatchEvent(new KeyboardEvent('keyup', { key: 'Escape', bubbles: true }));
    expect(behind).toHaveBeenCalledTimes(1);
    document.removeEventListener('keyup', onUp);
  });

  it('Tab and Shift+Tab stay inside; focus that leaves comes back; Enter on the first focus never confirms', () => {
    const outside = document.body.appendChild(document.createElement('button'));
    confirmAlert({ title: 'Delete?', confirmText: 'Delete', destructive: true, onConfirm, onCancel });
    key('Tab');
    expect(document.activeElement?.textContent).toBe('Delete');
    key('Tab');
    expect(document.activeElement?.textContent).toBe('Cancel');
    key('Tab', true);
    expect(document.activeElement?.textContent).toBe('Delete');
    outside.focus();
    expect(document.activeElement?.textContent).toBe('Cancel');
    (document.activeElement as HTMLButtonElement).click();
    expect(onConfirm).not.toHaveBeenCalled();
    // closed: the page's focus is free again
    outside.focus();
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });
});

describe('optionsAlert', () => {
  const run = (answer: string | null) => {
    const a = jest.fn();
    const b = jest.fn();
    const cancel = jest.fn();
    const onDismiss = jest.fn();
    const prompt = jest.spyOn(window, 'prompt').mockReturnValue(answer);
    optionsAlert({
      title: 'Call from',
      message: 'Pick a number',
      options: [
        { text: 'Main', onPress: a },
        { text: 'Sales', onPress: b },
        { text: 'Cancel', style: 'cancel', onPress: cancel },
      ],
      onDismiss,
    });
    const text = prompt.mock.calls[0][0];
    prompt.mockRestore();
    return { a, b, cancel, onDismiss, text };
  };

  it('prompts for a numbered choice', () => {
    expect(run('1').text).toBe('Call from\n\nPick a number\n\n1. Main\n2. Sales\n\nEnter a number:');
  });

  it.each([
    ['2', 'b', false],
    [' 1 ', 'a', false],
    ['5', 'cancel', false],
    ['two', 'cancel', false],
    ['', 'cancel', false],
    [null, 'cancel', true],
  ])('answer %p runs %s (dismissed: %s)', (answer, which, dismissed) => {
    const r = run(answer as string | null);
    for (const k of ['a', 'b', 'cancel'] as const) expect(r[k]).toHaveBeenCalledTimes(k === which ? 1 : 0);
    expect(r.onDismiss).toHaveBeenCalledTimes(dismissed ? 1 : 0);
  });

  it.each([
    [true, 'choice'],
    [false, 'cancel'],
  ])('one choice asks to confirm (OK=%s → %s)', (ok, which) => {
    const choice = jest.fn();
    const cancel = jest.fn();
    const confirm = jest.spyOn(window, 'confirm').mockReturnValue(ok);
    optionsAlert({
      title: 'Block',
      options: [
        { text: 'Block number', onPress: choice },
        { text: 'Cancel', style: 'cancel', onPress: cancel },
      ],
    });
    expect(confirm).toHaveBeenCalledWith('Block\n\nBlock number?');
    confirm.mockRestore();
    expect(which === 'choice' ? choice : cancel).toHaveBeenCalledTimes(1);
  });
});
