// Registers the installability service worker for the hosted copy only: never inside the desktop
// shell, only in a secure context, and only on the hosted origin or a local development host.
(function () {
  try {
    var HOSTED_HOSTS = [__HOSTED_HOST__, 'localhost', '127.0.0.1'];
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    if (window.__ORVIK__ || window.__ORVIK_INTERNALS__) return;
    if (HOSTED_HOSTS.indexOf(location.hostname) === -1) return;
    var register = function () {
      navigator.serviceWorker.register('/sw.js', { scope: '/' }).catch(function (err) {
        console.warn('[orvik] service worker registration failed:', err);
      });
    };
    if (document.readyState === 'complete') register();
    else window.addEventListener('load', register);
  } catch (err) {
    console.warn('[orvik] service worker registration skipped:', err);
  }
})();
