// Every message to the user goes through these. Information and confirmation draw one modal
// dialog of our own into the page (a new one replaces the open one, whose callbacks never run);
// choices use the web view's built-in prompts. Texts are always set as text, never as markup.
// A dialog takes the keyboard: the first focus goes to the safe button (cancel, or the only one),
// Escape answers it with that button and Tab stays inside it.

export const DIALOG_HOST_ID = 'orvik-web-dialog-host';

export interface InfoAlertOptions {
  okText?: string;
  onOk?: () => void;
}

export interface ConfirmAlertOptions {
  title: string;
  message?: string;
  confirmText: string;
  cancelText?: string;
  destructive?: boolean;
  onConfirm: () => void;
  onCancel?: () => void;
}

export interface AlertOption {
  text: string;
  style?: 'cancel' | 'default' | 'destructive' | string;
  onPress?: () => void;
}

export interface OptionsAlertOptions {
  title: string;
  message?: string;
  options: AlertOption[];
  cancelable?: boolean;
  onDismiss?: () => void;
}

function hasPage(): boolean {
  return typeof document !== 'undefined' && !!document.body;
}

// Undoes the open dialog's page-wide focus guard.
let releaseFocus: (() => void) | null = null;
// Answers the open dialog with its safe button.
let answerSafely: (() => void) | null = null;

/** Closes the open dialog as Escape would (cancel, or OK); something more urgent needs the page. */
export function dismissOpenDialog(): void {
  if (isDialogOpen()) answerSafely?.();
}

function host(): HTMLElement {
  let el = document.getElementById(DIALOG_HOST_ID);
  if (!el) {
    el = document.createElement('div');
    el.id = DIALOG_HOST_ID;
    document.body.appendChild(el);
  }
  releaseFocus?.();
  releaseFocus = null;
  answerSafely = null;
  el.replaceChildren();
  return el;
}

function emptyHost(): void {
  releaseFocus?.();
  releaseFocus = null;
  answerSafely = null;
  document.getElementById(DIALOG_HOST_ID)?.replaceChildren();
}

/** A dialog of ours is on screen (keys then belong to it, not to the screen behind). */
export function isDialogOpen(): boolean {
  return hasPage() && !!document.getElementById(DIALOG_HOST_ID)?.querySelector('[role="alertdialog"]');
}

/** The node lies inside the open dialog. */
export function isInsideDialog(node: unknown): boolean {
  const h = hasPage() ? document.getElementById(DIALOG_HOST_ID) : null;
  return !!h && typeof Node !== 'undefined' && node instanceof Node && h.contains(node);
}

function style(el: HTMLElement, css: Partial<CSSStyleDeclaration> & Record<string, string>): void {
  Object.assign(el.style, css);
}

const BUTTON_CSS = {
  border: 'none',
  borderRadius: '10px',
  padding: '8px 14px',
  fontSize: '15px',
  fontWeight: '600',
  cursor: 'pointer',
  fontFamily: 'inherit',
};

function button(label: string, primary: boolean, onClick: () => void): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  style(b, {
    ...BUTTON_CSS,
    background: primary ? '#0f172a' : '#e2e8f0',
    color: primary ? '#ffffff' : '#0f172a',
  });
  b.addEventListener('click', onClick);
  return b;
}

/** The key that answered a dialog is done: its release must not also close a sheet or viewer
 * behind it. Only that release is held back; the next key press is the page's again. */
function swallowKeyUp(key: string): void {
  const disarm = () => {
    window.removeEventListener('keyup', onUp, true);
    window.removeEventListener('keydown', disarm, true);
  };
  const onUp = (e: KeyboardEvent) => {
    if (e.key !== key) return;
    e.stopPropagation();
    disarm();
  };
  window.addEventListener('keyup', onUp, true);
  // this keydown has already passed the window: only a later press disarms it
  window.addEventListener('keydown', disarm, true);
}

/** `safe` is the button Escape presses and the first focus lands on. */
function openDialog(title: string, message: string | undefined, buttons: HTMLButtonElement[], safe: HTMLButtonElement): void {
  const root = host();
  const overlay = document.createElement('div');
  overlay.setAttribute('role', 'alertdialog');
  overlay.setAttribute('aria-modal', 'true');
  style(overlay, {
    position: 'fixed',
    inset: '0',
    top: '0',
    left: '0',
    right: '0',
    bottom: '0',
    zIndex: '2147483646',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    background: 'rgba(15,23,42,0.45)',
    padding: '24px',
    boxSizing: 'border-box',
    fontFamily: 'system-ui, -apple-system, sans-serif',
  });
  const card = document.createElement('div');
  style(card, {
    background: '#ffffff',
    color: '#0f172a',
    borderRadius: '16px',
    width: '100%',
    maxWidth: '360px',
    padding: '20px 20px 16px',
    boxShadow: '0 16px 40px rgba(15,23,42,0.25)',
    boxSizing: 'border-box',
  });
  const heading = document.createElement('h2');
  heading.textContent = title;
  style(heading, { margin: '0 0 8px', fontSize: '17px', fontWeight: '650', lineHeight: '1.3' });
  card.appendChild(heading);
  if (message) {
    const p = document.createElement('p');
    p.textContent = message;
    style(p, { margin: '0 0 16px', fontSize: '15px', lineHeight: '1.45', color: '#334155' });
    card.appendChild(p);
    overlay.setAttribute('aria-describedby', 'orvik-web-dialog-message');
    p.id = 'orvik-web-dialog-message';
  }
  const row = document.createElement('div');
  style(row, { display: 'flex', justifyContent: 'flex-end', gap: '8px' });
  buttons.forEach((b) => row.appendChild(b));
  card.appendChild(row);
  overlay.appendChild(card);
  root.appendChild(overlay);
  overlay.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      swallowKeyUp('Escape');
      safe.click();
    } else if (e.key === 'Tab') {
      // focus cycles through the dialog's own buttons
      e.preventDefault();
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const next = at < 0 ? 0 : (at + (e.shiftKey ? buttons.length - 1 : 1)) % buttons.length;
      buttons[next].focus();
    }
  });
  // focus that leaves the dialog (a click behind it, a screen focusing a field) comes back
  const guard = (e: FocusEvent) => {
    if (!overlay.contains(e.target as Node)) safe.focus();
  };
  document.addEventListener('focusin', guard);
  releaseFocus = () => document.removeEventListener('focusin', guard);
  answerSafely = () => safe.click();
  safe.focus();
}

export function infoAlert(title: string, message?: string, options: InfoAlertOptions = {}): void {
  if (!hasPage()) return;
  const ok = button(options.okText ?? 'OK', true, () => {
    emptyHost();
    options.onOk?.();
  });
  openDialog(title, message, [ok], ok);
}

export function confirmAlert(options: ConfirmAlertOptions): void {
  if (!hasPage()) {
    options.onCancel?.();
    return;
  }
  const cancel = button(options.cancelText ?? 'Cancel', false, () => {
    emptyHost();
    options.onCancel?.();
  });
  const confirm = button(options.confirmText, true, () => {
    emptyHost();
    options.onConfirm();
  });
  openDialog(options.title, options.message, [cancel, confirm], cancel);
}

export function optionsAlert(options: OptionsAlertOptions): void {
  if (typeof window === 'undefined') return;
  const choices = options.options.filter((o) => o.style !== 'cancel');
  const cancel = options.options.find((o) => o.style === 'cancel');
  const text = options.message ? `${options.title}\n\n${options.message}` : options.title;
  if (choices.length === 0) {
    window.alert(text);
    cancel?.onPress?.();
    return;
  }
  if (choices.length === 1) {
    if (window.confirm(`${text}\n\n${choices[0].text}?`)) choices[0].onPress?.();
    else cancel?.onPress?.();
    return;
  }
  const list = choices.map((c, i) => `${i + 1}. ${c.text}`).join('\n');
  const answer = window.prompt(`${text}\n\n${list}\n\nEnter a number:`, '');
  const trimmed = answer == null ? '' : answer.trim();
  const n = /^\d+$/.test(trimmed) ? Number(trimmed) : NaN;
  if (Number.isInteger(n) && n >= 1 && n <= choices.length) {
    choices[n - 1].onPress?.();
    return;
  }
  cancel?.onPress?.();
  if (answer == null) options.onDismiss?.();
}

/** The dialog builders behind infoAlert and confirmAlert. */
export const showWebInfoDialog = infoAlert;
export const showWebConfirmDialog = confirmAlert;
