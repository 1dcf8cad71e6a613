// Runs inside the origin check of bridge_script(); QWebChannel, the shell's bounds
// (MAX_CALLS_IN_FLIGHT, MAX_ARGUMENT_CHARS) and their refusals (REFUSED) are in scope.
const pending = new Map();
const listeners = new Map();
const queued = [];
let native = null;
let nextCall = 1;

const refused = (text, cmd) => text.replace('\u0001', () => cmd);

// Beyond the shell's bounds a call is refused here, before it costs the shell anything.
function call(cmd, args) {
  return new Promise((resolve, reject) => {
    const name = String(cmd);
    const text = JSON.stringify(args === undefined ? {} : args);
    if (name.length + (text === undefined ? 0 : text.length) > MAX_ARGUMENT_CHARS) {
      reject(refused(REFUSED.long, name.slice(0, MAX_ARGUMENT_CHARS)));
      return;
    }
    if (pending.size >= MAX_CALLS_IN_FLIGHT) {
      reject(refused(REFUSED.busy, name));
      return;
    }
    const id = nextCall++;
    pending.set(id, { resolve, reject });
    const message = [id, name, text];
    if (native) native.invoke(...message);
    else queued.push(message);
  });
}

function answered(id, ok, json) {
  const entry = pending.get(id);
  if (!entry) return;
  pending.delete(id);
  const value = JSON.parse(json);
  if (ok) entry.resolve(value);
  else entry.reject(value);
}

function dispatch(event, payloadJson) {
  const payload = JSON.parse(payloadJson);
  for (const [id, l] of Array.from(listeners)) {
    if (l.event !== event) continue;
    try {
      l.handler({ event, id, payload });
    } catch (e) {
      setTimeout(() => { throw e; });
    }
  }
}

async function listen(event, handler) {
  const id = await call('plugin:event|listen', { event });
  listeners.set(id, { event, handler });
  return () => unlisten(event, id);
}

async function unlisten(event, id) {
  listeners.delete(id);
  await call('plugin:event|unlisten', { event, eventId: id });
}

function connect() {
  if (typeof qt === 'undefined' || !qt.webChannelTransport) {
    setTimeout(connect, 5);
    return;
  }
  new QWebChannel(qt.webChannelTransport, (channel) => {
    native = channel.objects.orvik;
    native.answered.connect(answered);
    native.eventEmitted.connect(dispatch);
    for (const m of queued.splice(0)) native.invoke(...m);
  });
}

const bridge = Object.freeze({ invoke: call, listen, unlisten });
for (const name of ['__ORVIK__', '__ORVIK_INTERNALS__']) {
  Object.defineProperty(window, name, { value: bridge, enumerable: false, configurable: false, writable: false });
}
connect();

// The custom title bar: pressing on a drag region moves the window.
document.addEventListener('mousedown', (e) => {
  if (e.button !== 0 || !(e.target instanceof Element)) return;
  const region = e.target.closest('[data-orvik-drag-region]');
  if (!region || region.getAttribute('data-orvik-drag-region') === 'false') return;
  if (e.target.closest('button, a, input, select, textarea, [role="button"]')) return;
  e.preventDefault();
  call('plugin:window|start_dragging').catch(() => {});
}, true);

// Qt WebEngine 6.4 lets XMLHttpRequest, but not fetch(), read pages of a custom
// scheme; same-origin GET and HEAD requests go through XMLHttpRequest instead.
const nativeFetch = window.fetch.bind(window);
window.fetch = function fetch(input, init) {
  const request = input instanceof Request ? input : null;
  const method = String((init && init.method) || (request && request.method) || 'GET').toUpperCase();
  let url;
  try {
    url = new URL(request ? request.url : String(input), location.href);
  } catch {
    return nativeFetch(input, init);
  }
  if (url.protocol !== location.protocol || url.host !== location.host || (method !== 'GET' && method !== 'HEAD')) {
    return nativeFetch(input, init);
  }
  const signal = (init && init.signal) || (request && request.signal);
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    const abort = () => xhr.abort();
    xhr.open(method, url.href);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () => {
      if (signal) signal.removeEventListener('abort', abort);
      const headers = new Headers();
      const type = xhr.getResponseHeader('content-type');
      if (type) headers.set('content-type', type);
      const body = method === 'HEAD' ? null : xhr.response;
      const response = new Response(body, { status: xhr.status || 200, headers });
      Object.defineProperty(response, 'url', { value: url.href });
      resolve(response);
    };
    xhr.onerror = () => reject(new TypeError('Failed to fetch'));
    xhr.onabort = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
    if (signal) {
      if (signal.aborted) return reject(new DOMException('The operation was aborted.', 'AbortError'));
      signal.addEventListener('abort', abort);
    }
    xhr.send();
  });
};
