import React from 'react';

import { sameElement } from './sameElement';

function Row(_: { id: string; onPress?: () => void; tags?: string[] }) {
  return null;
}
function Other(_: { id: string }) {
  return null;
}
const press = () => undefined;
const tags = ['a'];

describe('sameElement', () => {
  it.each<[string, React.ReactNode, React.ReactNode, boolean]>([
    ['the same type and equal props', <Row id="1" onPress={press} tags={tags} />, <Row id="1" onPress={press} tags={tags} />, true],
    ['a changed prop', <Row id="1" />, <Row id="2" />, false],
    ['a prop of a new identity (compared as memo does, not deeply)', <Row id="1" tags={['a']} />, <Row id="1" tags={['a']} />, false],
    ['a prop added', <Row id="1" />, <Row id="1" onPress={press} />, false],
    ['another type', <Row id="1" />, <Other id="1" />, false],
    ['another key', <Row key="a" id="1" />, <Row key="b" id="1" />, false],
    ['equal text', 'hello', 'hello', true],
    ['an element and nothing', <Row id="1" />, null, false],
  ])('%s', (_name, a, b, same) => {
    expect(sameElement(a, b)).toBe(same);
  });
});
