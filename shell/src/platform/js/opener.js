// Links that ask for a new window go to the shell's opener instead.
document.addEventListener('click', (e) => {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  const link = e.target instanceof Element ? e.target.closest('a') : null;
  if (!link || !link.href) return;
  const blank = link.target === '_blank';
  if (!blank && !e.ctrlKey && !e.shiftKey) return;
  let url;
  try { url = new URL(link.href, location.href); } catch { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  e.preventDefault();
  window.__ORVIK__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
});
