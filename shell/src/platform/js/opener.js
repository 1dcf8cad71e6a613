// Links that ask for a new window are handed to the shell's opener. It admits no address
// (the window's grant has no URL scope), so the click goes on: the engine's own request for
// a new window reaches the navigation policy, which sends web addresses to the default
// browser and refuses everything else.
document.addEventListener('click', (e) => {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  const link = e.target instanceof Element ? e.target.closest('a') : null;
  if (!link || !link.href) return;
  const blank = link.target === '_blank';
  if (!blank && !e.ctrlKey && !e.shiftKey) return;
  let url;
  try { url = new URL(link.href, location.href); } catch { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  window.__ORVIK__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
});
