// The wait before the next connection attempt after the service's handshake check refused one.
// socket.io gives up on a socket the server refused, so the provider retries it itself, on the same
// back-off as the client's own retries: 1 s doubling up to 30 s, half of it as jitter.

export const SOCKET_RECONNECT_DELAY_MS = 1000;
export const SOCKET_RECONNECT_DELAY_MAX_MS = 30000;
export const SOCKET_RETRY_JITTER = 0.5;

/** `attempt` counts the refusals since the last connection, from 0; `random` is in [0, 1). */
export function refusedRetryDelay(attempt: number, random: () => number = Math.random): number {
  const base = Math.min(SOCKET_RECONNECT_DELAY_MS * 2 ** Math.max(0, attempt), SOCKET_RECONNECT_DELAY_MAX_MS);
  const r = random();
  const deviation = Math.floor(r * SOCKET_RETRY_JITTER * base);
  // as socket.io's own back-off: the jitter goes either way
  const ms = Math.floor(r * 10) % 2 === 0 ? base - deviation : base + deviation;
  return Math.min(ms, SOCKET_RECONNECT_DELAY_MAX_MS);
}
