// Renders React Native for Web components into the test document with react-dom, so component
// tests query and click the same DOM the web view gets.
import React from 'react';
import { act } from 'react';
import { createRoot, Root } from 'react-dom/client';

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
