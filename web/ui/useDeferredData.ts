// A query's data for a screen that draws many rows from it: a new answer to the same query is drawn
// in a deferred render, which React does in slices between frames and starts over when a newer
// answer comes, so a burst of refreshes does not hold the main thread for a whole window's render.
// A first answer, or one of another query (a new filter, another conversation), is drawn at once: the
// screen never shows the rows of a query it left. Exports: useDeferredData.
import { useDeferredValue, useRef } from 'react';

export function useDeferredData<T extends object>(queryKey: string, data: T | undefined): T | undefined {
  // which query each answer drawn here belongs to (answers are new objects, so this only grows by them)
  const owners = useRef(new WeakMap<object, string>()).current;
  if (data) owners.set(data, queryKey);
  const deferred = useDeferredValue(data);
  return deferred && owners.get(deferred) === queryKey ? deferred : data;
}
