// Installability-only service worker: caches nothing; navigations go to the network and an
// offline page answers when it fails.
self.addEventListener('install', function () {
  self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (keys) {
        return Promise.all(
          keys.map(function (k) {
            return caches.delete(k);
          }),
        );
      })
      .then(function () {
        return self.clients.claim();
      }),
  );
});

var OFFLINE_PAGE =
  '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">' +
  '<title>Orvik Phone — offline</title></head>' +
  '<body style="margin:0;background:#0a0a0a;color:#e5e5e5;font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;height:100vh;flex-direction:column">' +
  '<p>Orvik Phone is offline — reconnect and reload.</p><p style="font-size:11px;color:#737373;letter-spacing:1.4px">KORVANET</p></body></html>';

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.mode !== 'navigate' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(req).catch(function () {
      return new Response(OFFLINE_PAGE, { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
    }),
  );
});
