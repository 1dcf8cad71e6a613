import React from 'react';

/** The desktop and web builds keep no tablet column: children pass through unchanged. */
export function TabletColumn({ children }: { children?: React.ReactNode }) {
  return <>{children}</>;
}
