// The shell's command and event operations over the injected bridge object
// (window.__ORVIK__ / window.__ORVIK_INTERNALS__). Loaded on first use by ../shell.ts.

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

interface OrvikBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: BridgeEvent) => void): Promise<() => void>;
  unlisten(event: string, id: number): Promise<void>;
}

function bridge(): OrvikBridge {
  const w = (typeof window === 'undefined' ? {} : window) as unknown as Record<string, OrvikBridge | undefined>;
  const b = w.__ORVIK_INTERNALS__ ?? w.__ORVIK__;
  if (!b || typeof b.invoke !== 'function') throw new Error('desktop shell bridge unavailable');
  return b;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return bridge().invoke(cmd, args ?? {}) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export async function listen<T = unknown>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<() => void> {
  return bridge().listen(event, handler as (e: BridgeEvent) => void);
}
