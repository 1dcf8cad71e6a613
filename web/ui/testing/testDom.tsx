// Renders React Native for Web components into the test document with react-dom, so component
// tests query and click the same DOM the web view gets.
import React from 'react';
import { act } from 'react';
import { createRoot, Root } from 'react-dom/client';
import { SafeAreaProvider } from 'react-native-safe-area-context';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface DomRender {
  container: HTMLElement;
  byTestId: (id: string) => HTMLElement | null;
  byLabel: (label: string) => HTMLElement | null;
  byText: (text: string) => HTMLElement | null;
  click: (el: Element | null) => Promise<void>;
  rerender: (el: React.ReactElement) => Promise<void>;
  unmount: () => void;
}

export async function renderDom(element: React.ReactElement): Promise<DomRender> {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root: Root;
  await act(async () => {
    root = createRoot(container);
    root.render(element);
  });
  const all = () => Array.from(document.body.querySelectorAll<HTMLElement>('*'));
  return {
    container,
    byTestId: (id) => document.body.querySelector(`[data-testid="${id}"]`),
    byLabel: (label) => document.body.querySelector(`[aria-label="${label}"]`),
    byText: (text) => all().find((el) => el.childElementCount === 0 && el.textContent === text) ?? null,
    click: async (el) => {
      if (!el) throw new Error('nothing to click');
      await act(async () => {
        (el as HTMLElement).click();
      });
    },
    rerender: async (el) => {
      await act(async () => root.render(el));
    },
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

/** Lets pending promise callbacks and the renders they cause run. */
export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

const SCREEN_METRICS = { frame: { x: 0, y: 0, width: 480, height: 880 }, insets: { top: 0, left: 0, right: 0, bottom: 0 } };

/**
 * A whole screen inside a 480 x 880 safe area, settled, with helpers that find controls by their
 * visible text and fields by their placeholder within the screen.
 */
export async function renderScreen(ui: React.ReactElement) {
  const view = await renderDom(<SafeAreaProvider initialMetrics={SCREEN_METRICS}>{ui}</SafeAreaProvider>);
  await flush();
  const { container } = view;
  const text = () => container.textContent ?? '';
  const control = (label: string): HTMLElement => {
    const el = [...container.querySelectorAll<HTMLElement>('[role="button"],[role="link"],button,a')].find(
      (e) => e.textContent?.trim() === label,
    );
    if (!el) throw new Error(`no control "${label}" in: ${text()}`);
    return el;
  };
  return {
    ...view,
    text,
    press: async (label: string) => {
      await view.click(control(label));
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
  };
}
