// The fixture page records the dial-link events it hears, like the real listener.
window.__fixture = { ready: false, events: [], presses: [] };
document.addEventListener('mousedown', (e) => window.__fixture.presses.push({ x: e.clientX, y: e.clientY }), true);
(async () => {
  if (window.__ORVIK__) {
    await window.__ORVIK__.listen('orvik://dial-link', (e) => window.__fixture.events.push(e));
  }
  window.__fixture.ready = true;
  document.getElementById('root').textContent = 'ready';
})();
