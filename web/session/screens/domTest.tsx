// Renders a screen into the jsdom document through react-dom, as the exported app runs
// (react-native-web host elements, real DOM events).
import React, { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { SafeAreaProvider } from 'react-native-safe-area-context';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

export async function renderScreen(ui: React.ReactElement) {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root!: Root;
  await act(async () => {
    root = createRoot(container);
    root.render(
      <SafeAreaProvider
        initialMetrics={{ frame: { x: 0, y: 0, width: 480, height: 880 }, insets: { top: 0, left: 0, right: 0, bottom: 0 } }}
      >
        {ui}
      </SafeAreaProvider>,
    );
  });
  await flush();

  const text = () => container.textContent ?? '';
  const control = (label: string): HTMLElement => {
    const el = [...container.querySelectorAll<HTMLElement>('[role="button"],[role="link"],button,a')].find(
      (e) => e.textContent?.trim() === label,
    );
    if (!el) throw new Error(`no control "${label}" in: ${text()}`);
    return el;
  };
  return {
    container,
    text,
    press: async (label: string) => {
      const el = control(label);
      await act(async () => el.click());
      await flush();
    },
    isDisabled: (label: string) => control(label).getAttribute('aria-disabled') === 'true',
    type: async (placeholder: string, value: string) => {
      const input = container.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`);
      if (!input) throw new Error(`no field "${placeholder}"`);
      // React tracks the input's value; set it through the native setter so onChange fires
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      await act(async () => {
        setter.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await flush();
    },
    unmount: async () => {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}
