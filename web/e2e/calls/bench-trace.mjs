// Page-side recorders for bench-calls.mjs: each is handed to page.evaluate and runs in the page.

// Records, in the page, when each step of a call's set-up happens: the SIP messages on the
// WebSocket (INVITE out; 100/180/200 in), the microphone, every local ICE candidate and the
// gathering, ICE and DTLS (connection) states of each peer connection the page makes.
export function installSetupTrace() {
  if (window.__benchTrace) return;
  const trace = (window.__benchTrace = []);
  // On the clock pages share (timeOrigin + now), so the callee's steps line up with the caller's.
  const mark = (what) => trace.push({ what, t: performance.timeOrigin + performance.now() });
  // Main-thread work of 50 ms or more holds every SIP message and state change behind it.
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      trace.push({ what: `main thread busy ${Math.round(e.duration)} ms from here`, t: performance.timeOrigin + e.startTime });
  }).observe({ entryTypes: ['longtask'] });
  // Shorter holds too: a 4 ms timer that fires late shows the task that held it (each call's holds numbered).
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last >= 12 && document.visibilityState === 'visible') {
      const k = trace.filter((e) => e.what.endsWith(' from here') && e.what.startsWith('main thread held #')).length + 1;
      trace.push({ what: `main thread held #${k} from here`, t: performance.timeOrigin + last });
      trace.push({ what: `main thread held #${k} until here`, t: performance.timeOrigin + now });
    }
    last = now;
  }, 4);
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    if (typeof data === 'string') {
      const m = /^(INVITE|ACK|CANCEL|BYE) /.exec(data);
      // The INVITE that answers the 407 is its own step: the challenge round trip ends there.
      const again = m?.[1] === 'INVITE' && /^Proxy-Authorization:/im.test(data) ? ' again with credentials' : '';
      if (m) mark(`sip ${m[1]} sent${again}${/ typ relay /.test(data) ? ' (with a relay candidate)' : ''}`);
      // A callee's answers to the INVITE: how long each takes to reach the caller's page after it leaves.
      const r = /^SIP\/2\.0 (\d{3}) [^\r]*\r\n[\s\S]*?^CSeq: *\d+ INVITE/im.exec(data);
      if (r) mark(`sip ${r[1]} sent`);
    }
    return send.call(this, data);
  };
  // The transport listens since sign-in; reading an answer's data is where it arrives.
  const data = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data');
  Object.defineProperty(MessageEvent.prototype, 'data', {
    ...data,
    get() {
      const d = data.get.call(this);
      if (typeof d === 'string' && this.target instanceof WebSocket) {
        const m = /^SIP\/2\.0 (\d{3}) [^\r]*\r\n[\s\S]*?^CSeq: *\d+ INVITE/im.exec(d);
        if (m) mark(`sip ${m[1]} received${/ typ relay /.test(d) ? ' (with a relay candidate)' : ''}`);
      }
      return d;
    },
  });
  // The far end is heard once the page's remote audio element plays the call's stream (and packets come).
  document.addEventListener('playing', (e) => e.target?.matches?.('audio[data-orvik-remote]') && mark('remote audio playing'), true);
  // When the call's screens are in the page: the banner over the screen below, the in-call screen, its answer button.
  const shown = {
    '[data-testid="active-call-banner"]': 'call banner in the page',
    '[data-testid="in-call-state"]': 'in-call screen in the page',
    '[aria-label="Answer call"]': 'answer button in the page',
  };
  const seen = new Set();
  new MutationObserver(() => {
    for (const [sel, what] of Object.entries(shown)) {
      const here = !!document.querySelector(sel);
      if (here && !seen.has(sel)) mark(what);
      if (here) seen.add(sel);
      else seen.delete(sel);
    }
  }).observe(document.body, { childList: true, subtree: true });
  const gum = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = async (c) => {
    mark('microphone asked');
    const s = await gum(c);
    mark('microphone given');
    return s;
  };
  const pcs = window.__orvikPcs;
  const push = pcs.push.bind(pcs);
  pcs.push = (pc) => {
    // Whether this side may wait for a relay candidate at all, and whether it gathers from a pool.
    const cfg = pc.getConfiguration();
    const turn = (cfg.iceServers ?? []).some((sv) => [sv.urls].flat().some((u) => /^turns?:/i.test(u)));
    mark(`peer connection made (${turn ? 'TURN' : 'no TURN'}, pool of ${cfg.iceCandidatePoolSize ?? 0})`);
    pc.addEventListener('icecandidate', (e) => {
      const c = e.candidate;
      mark(c ? `local candidate ${c.type} ${c.protocol}${c.relayProtocol ? ` via ${c.relayProtocol}` : ''}` : 'local candidates end');
    });
    pc.addEventListener('icecandidateerror', (e) => mark(`candidate error ${e.errorCode} ${e.url}`));
    const srd = pc.setRemoteDescription.bind(pc);
    pc.setRemoteDescription = async (d) => {
      mark('remote description');
      for (const line of (d?.sdp ?? '').split(/\r?\n/))
        if (line.startsWith('a=candidate'))
          mark(`remote candidate ${line.split(' ').slice(6, 8).join(' ')} ${line.split(' ')[2].toLowerCase()}`);
      const r = await srd(d);
      mark('remote description set');
      return r;
    };
    pc.addEventListener('icegatheringstatechange', () => mark(`gathering ${pc.iceGatheringState}`));
    pc.addEventListener('iceconnectionstatechange', () => mark(`ice ${pc.iceConnectionState}`));
    // The browser stops gathering once a pair works: an answer can leave without its relay candidate.
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete' && pc.iceConnectionState !== 'new' && pc.iceConnectionState !== 'checking')
        mark('gathering complete after a working pair');
    });
    pc.addEventListener('connectionstatechange', () => mark(`dtls ${pc.connectionState}`));
    return push(pc);
  };
}

// Marks, in the page (on the clock both sides share: timeOrigin + now), when the front end asks the
// shell for the pending link, when it has it, when the dialpad shows the number, and the next frame.
export function installDialLinkTrace() {
  if (window.__benchLinkTrace) return;
  const trace = (window.__benchLinkTrace = {});
  // Shown: what a person sees at the element's centre is the element (not a tab kept behind).
  window.__benchOnTop = (el) => {
    const r = el.getBoundingClientRect();
    if (!r.width || !r.height) return false;
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return !!hit && (el.contains(hit) || hit.contains(el));
  };
  const at = () => performance.timeOrigin + performance.now();
  const bridge = window.__ORVIK_INTERNALS__ ?? window.__ORVIK__;
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = async (cmd, ...rest) => {
    if (cmd !== 'take_pending_dial_link') return invoke(cmd, ...rest);
    trace.asked ??= at();
    const link = await invoke(cmd, ...rest);
    if (typeof link === 'string' && link) trace.taken ??= at();
    return link;
  };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (trace.want && !trace.busy) trace.busy = [performance.timeOrigin + e.startTime, e.duration];
  }).observe({ entryTypes: ['longtask'] });
  document.addEventListener('visibilitychange', () => {
    if (trace.want && document.visibilityState === 'visible') trace.visible ??= at();
  });
  new MutationObserver(() => {
    const want = trace.want;
    if (!want || trace.shown) return;
    if (!trace.routed && /dialpad/.test(location.pathname)) trace.routed = at();
    const el = document.querySelector('[data-testid="dialpad-display"]');
    if (el?.textContent === want && window.__benchOnTop(el)) {
      trace.shown = at();
      requestAnimationFrame(() => requestAnimationFrame(() => (trace.painted = at())));
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// The callee answers as soon as its in-call screen offers it, from inside its own page.
export function installAutoAnswer() {
  if (window.__orvikAutoAnswer) return;
  window.__orvikAutoAnswer = new MutationObserver(() => {
    const b = document.querySelector('[aria-label="Answer call"]');
    if (b && !b.dataset.benchPressed) {
      b.dataset.benchPressed = '1';
      b.click();
    }
  });
  window.__orvikAutoAnswer.observe(document.body, { childList: true, subtree: true });
}
