// A mark at the foot of a scrolled list that says when the list's end comes within half a screen of
// view: an intersection observer on the list's scroller watches it, so nothing reads a scroll
// position on every frame. `armed` false (no further page, or one on its way) holds the call back;
// when it turns true with the end still near, the call is made then.
import React, { useEffect, useRef } from 'react';
import { View } from 'react-native';

import { useStableCallback } from '../../../ui/useStableCallback';

function scrollerOf(node: HTMLElement): HTMLElement | null {
  for (let el = node.parentElement; el; el = el.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(el).overflowY)) return el;
  }
  return null;
}

export function NearEnd({ armed, onNear }: { armed: boolean; onNear: () => void }) {
  const mark = useRef<View>(null);
  const near = useRef(false);
  const call = useStableCallback(onNear);
  const armedNow = useRef(armed);
  armedNow.current = armed;

  useEffect(() => {
    const node = mark.current as unknown as HTMLElement | null;
    if (!node || typeof IntersectionObserver === 'undefined' || typeof node.getBoundingClientRect !== 'function') return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        near.current = entries[entries.length - 1].isIntersecting;
        if (near.current && armedNow.current) call();
      },
      { root: scrollerOf(node), rootMargin: '0px 0px 50% 0px' },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [call]);

  useEffect(() => {
    if (armed && near.current) call();
  }, [armed, call]);

  return <View ref={mark} style={{ height: 1 }} />;
}
