// On the web a hint reaches assistive technology only as its control's description: the text of
// what the control's aria-describedby names. The kit's controls that take a hint give it so.
import React from 'react';

import { Button, Input, ListItem, ThemedSwitch } from './kit';
import { DomRender, renderDom } from './testing/testDom';

let view: DomRender | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

const describedAs = (el: Element | null) =>
  (el?.getAttribute('aria-describedby') ?? '')
    .split(/\s+/)
    .filter(Boolean)
    .map((id) => document.getElementById(id)?.textContent ?? '')
    .join(' ');
const theSwitch = (v: DomRender) => v.container.querySelector('input[role="switch"]');
const none = () => undefined;

it.each<[string, React.ReactElement, (v: DomRender) => Element | null, string]>([
  ['a button', <Button label="Save" accessibilityHint="Saves the note" onPress={none} />, (v) => v.byLabel('Save'), 'Saves the note'],
  ['a pressable row', <ListItem label="Row" accessibilityHint="Opens the row" onPress={none} />, (v) => v.byLabel('Row'), 'Opens the row'],
  [
    'a switch, on the checkbox that takes the focus',
    <ThemedSwitch value accessibilityLabel="Tones" accessibilityHint="Plays the key tones" onValueChange={none} />,
    theSwitch,
    'Plays the key tones',
  ],
  [
    'a field, by its helper',
    <Input label="Email" helper="Email can only be changed in Quorvel" />,
    (v) => v.byLabel('Email'),
    'Email can only be changed in Quorvel',
  ],
  [
    'a field, by its error in place of its helper',
    <Input label="PIN" helper="4 to 10 digits" error="Too short" />,
    (v) => v.byLabel('PIN'),
    'Too short',
  ],
  ['a button without a hint', <Button label="Save" onPress={none} />, (v) => v.byLabel('Save'), ''],
  ['a field without a helper or an error', <Input label="Email" />, (v) => v.byLabel('Email'), ''],
])('%s is described as its hint says', async (_what, element, find, hint) => {
  view = await renderDom(element);
  expect(describedAs(find(view))).toBe(hint);
});

it('a switch whose hint goes is no longer described by it', async () => {
  view = await renderDom(<ThemedSwitch value accessibilityLabel="Tones" accessibilityHint="Plays the key tones" onValueChange={none} />);
  expect(describedAs(theSwitch(view))).toBe('Plays the key tones');
  await view.rerender(<ThemedSwitch value accessibilityLabel="Tones" onValueChange={none} />);
  expect(theSwitch(view)!.hasAttribute('aria-describedby')).toBe(false);
});
