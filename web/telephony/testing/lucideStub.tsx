// Jest stand-in for lucide-react-native (shipped as ES modules only): every icon is a plain
// element carrying its name, enough for screens under test.
import React from 'react';
import { View } from 'react-native';

const cache = new Map<string, React.FC<Record<string, unknown>>>();

function icon(name: string): React.FC<Record<string, unknown>> {
  let c = cache.get(name);
  if (!c) {
    c = () => <View testID={`icon-${name}`} />;
    cache.set(name, c);
  }
  return c;
}

module.exports = new Proxy(
  {},
  {
    get: (_t, prop) => (prop === '__esModule' ? true : typeof prop === 'string' ? icon(prop) : undefined),
  },
);
