// Finds a dead (half-open) SIP WebSocket: the double-CRLF keep-alive of the SIP library expects no answer,
// so an OPTIONS to the edge is sent on a fixed period and must be answered over the wire in time.
import type { UserAgent } from 'sip.js';
import type { IncomingResponse } from 'sip.js/lib/core';

export const KEEPALIVE_PING_MS = 25000;
export const KEEPALIVE_REPLY_MS = 10000;

/** Sends an OPTIONS to the edge every period; calls onDead once when one goes unanswered. Answers stop. */
export function startKeepAlivePing(ua: UserAgent, realm: string, onDead: () => void): () => void {
  let replyTimer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const stop = () => {
    stopped = true;
    clearInterval(period);
    if (replyTimer) clearTimeout(replyTimer);
    replyTimer = null;
  };
  // A 408 or 503 the library makes up itself (timeout, send failure) carries no Via: it is no answer.
  const answered = (r: IncomingResponse) => {
    if (!r.message.getHeader('via') || stopped) return;
    if (replyTimer) clearTimeout(replyTimer);
    replyTimer = null;
  };
  const ping = () => {
    if (stopped || replyTimer) return;
    replyTimer = setTimeout(() => {
      replyTimer = null;
      if (stopped) return;
      stop();
      onDead();
    }, KEEPALIVE_REPLY_MS);
    try {
      const core = ua.userAgentCore;
      const target = ua.configuration.uri.clone();
      target.user = undefined;
      target.host = realm || target.host;
      const message = core.makeOutgoingRequestMessage('OPTIONS', target, ua.configuration.uri, target, {});
      core.request(message, { onAccept: answered, onReject: answered, onRedirect: answered });
    } catch {
      // the reply timer decides
    }
  };
  const period = setInterval(ping, KEEPALIVE_PING_MS);
  return stop;
}
