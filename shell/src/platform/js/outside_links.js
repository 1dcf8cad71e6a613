// Runs in a world of the program's own, out of the page's scripts' reach. A person's click on a
// link to an outside web address that would replace the app in its own window asks for a new
// window instead, while the click's user activation is still alive: the engine's request for it
// reaches the navigation policy marked as the user's, and the policy hands the address to the
// default browser. A script's own navigation carries no such click and is refused.
window.addEventListener('click', (e) => {
  if (!e.isTrusted || e.defaultPrevented || e.button !== 0) return;
  if (e.ctrlKey || e.shiftKey || e.metaKey || e.altKey) return;  // the engine's own new window
  const link = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
  if (!link) return;
  const target = (link.getAttribute('target') || '').trim().toLowerCase();
  if (!['', '_self', '_top', '_parent'].includes(target)) return;  // a new window of its own
  let url;
  try { url = new URL(link.href); } catch { return; }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
  e.preventDefault();
  window.open(url.href, '_blank', 'noopener');
});
