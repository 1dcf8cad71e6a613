import { copyToClipboard } from './clipboard';

// The browser's two ways to copy, as a page that has or has not the focus meets them.
type WriteText = ((text: string) => Promise<void>) | undefined;
type ExecCommand = ((command: string) => boolean) | undefined;

const unfocused = () =>
  Promise.reject(new DOMException("Failed to execute 'writeText' on 'Clipboard': Document is not focused.", 'NotAllowedError'));

function browser(writeText: WriteText, execCommand: ExecCommand) {
  const written: string[] = [];
  const selected: string[] = [];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: writeText ? { writeText: (t: string) => writeText(t).then(() => void written.push(t)) } : undefined,
  });
  Object.defineProperty(document, 'execCommand', {
    configurable: true,
    value: execCommand
      ? (command: string) => {
          const field = document.activeElement as HTMLTextAreaElement;
          selected.push(field.value.slice(field.selectionStart, field.selectionEnd));
          return execCommand(command);
        }
      : undefined,
  });
  return { written, selected };
}

afterEach(() => {
  delete (navigator as { clipboard?: unknown }).clipboard;
  delete (document as { execCommand?: unknown }).execCommand;
  document.body.innerHTML = '';
});

describe('copyToClipboard on the web', () => {
  it.each<[string, WriteText, ExecCommand, boolean, { written: string[]; selected: string[] }]>([
    ['the clipboard takes it', () => Promise.resolve(), () => true, true, { written: ['+15125550145'], selected: [] }],
    [
      'the clipboard refuses an unfocused page and the copy command copies',
      unfocused,
      () => true,
      true,
      { written: [], selected: ['+15125550145'] },
    ],
    // expo's fallback answered true here: the notice said "copied" while nothing was
    [
      'the clipboard refuses an unfocused page and the copy command copies nothing',
      unfocused,
      () => false,
      false,
      { written: [], selected: ['+15125550145'] },
    ],
    [
      'there is no clipboard interface and the copy command throws',
      undefined,
      () => {
        throw new Error('denied');
      },
      false,
      { written: [], selected: ['+15125550145'] },
    ],
    ['there is neither', undefined, undefined, false, { written: [], selected: [] }],
  ])('answers whether the text got there when %s', async (_case, writeText, execCommand, copied, reached) => {
    const pressed = document.createElement('button');
    document.body.appendChild(pressed);
    pressed.focus();
    const seen = browser(writeText, execCommand);

    await expect(copyToClipboard('+15125550145')).resolves.toBe(copied);
    expect(seen).toEqual(reached);
    // nothing is left in the page, and the keyboard is still on the control that was pressed
    expect(document.querySelector('textarea')).toBeNull();
    expect(document.activeElement).toBe(pressed);
  });
});
