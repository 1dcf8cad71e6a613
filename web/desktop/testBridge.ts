// A stand-in for the shell's injected bridge object in unit tests: records commands, answers
// them from a table of handlers and delivers events to listeners.
type Handler = (args: Record<string, unknown>) => unknown;

export function installFakeBridge(handlers: Record<string, Handler> = {}) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const listeners = new Map<string, Set<(e: unknown) => void>>();
  const bridge = {
    invoke: jest.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      const h = handlers[cmd];
      if (!h) throw `command ${cmd} not allowed`;
      return h(args);
    }),
    listen: jest.fn(async (event: string, handler: (e: unknown) => void) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    }),
    unlisten: jest.fn(async () => undefined),
  };
  (window as unknown as Record<string, unknown>).__ORVIK__ = bridge;
  (window as unknown as Record<string, unknown>).__ORVIK_INTERNALS__ = bridge;
  return {
    bridge,
    calls,
    commands: () => calls.map((c) => c.cmd),
    emit: (event: string, payload: unknown) => {
      for (const h of Array.from(listeners.get(event) ?? [])) h({ event, id: 0, payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    remove: () => {
      delete (window as unknown as Record<string, unknown>).__ORVIK__;
      delete (window as unknown as Record<string, unknown>).__ORVIK_INTERNALS__;
    },
  };
}

/** Lets queued promise callbacks (and dynamic imports) run. */
export async function flush(times = 10): Promise<void> {
  for (let i = 0; i < times; i++) await new Promise((r) => setTimeout(r, 0));
}
