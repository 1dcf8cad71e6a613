// What a person meets on the screen shown, read from the page itself: the contrast of every visible
// text (and icon-only control) against what it is painted on, text cut or overlapping, and where
// Tab puts the focus. Each check answers a list of problems, empty when the screen passes.

/**
 * Runs inside the page. Answers {contrast, layout, count}: contrast problems (text below 4.5:1, large
 * text and icons of icon-only controls below 3:1) and layout problems (text clipped by a box that
 * does not scroll, or out of the window; texts drawn over each other; shapes clipped).
 */
function auditInPage({ maxTexts }) {
  const parse = (s) => {
    const m = /rgba?\(([^)]+)\)/.exec(s || '');
    if (!m) return null;
    const [r, g, b, a = '1'] = m[1].split(/[ ,/]+/).filter(Boolean);
    return [Number(r), Number(g), Number(b), Number(a)];
  };
  // premultiplied "over"
  const over = (top, under) => {
    const a = top[3] + under[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    return [0, 1, 2].map((i) => (top[i] * top[3] + under[i] * under[3] * (1 - top[3])) / a).concat(a);
  };
  const lum = ([r, g, b]) => {
    const f = (v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const ratio = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const hex = (c) =>
    `#${c
      .slice(0, 3)
      .map((v) => Math.round(v).toString(16).padStart(2, '0'))
      .join('')}`;
  const styleCache = new Map();
  const style = (el) => {
    let s = styleCache.get(el);
    if (!s) styleCache.set(el, (s = getComputedStyle(el)));
    return s;
  };
  const where = (el) => {
    const parts = [];
    for (let e = el; e && e !== document.body && parts.length < 2; e = e.parentElement) {
      const id = e.getAttribute('data-testid') || e.getAttribute('aria-label');
      if (id) parts.push(id.slice(0, 50));
    }
    return parts.join(' < ');
  };
  const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const clipOf = (el) => {
    // the part of the window through which the element can show, per axis: which boxes clip it and whether they scroll
    const clips = [];
    for (let e = el.parentElement; e && e !== document.documentElement; e = e.parentElement) {
      const s = style(e);
      if (s.overflowX !== 'visible' || s.overflowY !== 'visible') clips.push({ e, rect: e.getBoundingClientRect(), s });
    }
    return clips;
  };
  const intersect = (a, b) => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  const empty = (r) => r.right - r.left < 1 || r.bottom - r.top < 1;
  const shown = (el) => {
    let opacity = 1;
    for (let e = el; e; e = e.parentElement) {
      const s = style(e);
      if (s.display === 'none' || s.visibility === 'hidden') return 0;
      opacity *= Number(s.opacity);
    }
    return opacity;
  };
  const related = (a, b) => a === b || a.contains(b) || b.contains(a);
  const onTop = (el, r) => {
    const pts = [
      [(r.left + r.right) / 2, (r.top + r.bottom) / 2],
      [r.left + 2, r.top + 2],
      [r.right - 2, r.bottom - 2],
    ];
    return pts.some(([x, y]) => {
      const hit = document.elementFromPoint(x, y);
      return hit && related(hit, el);
    });
  };
  // What the element's text is painted on: its ancestors' backgrounds composited bottom up, each
  // group's opacity applied; null where a picture lies under it.
  const paint = (el, top) => {
    const chain = [];
    for (let e = el; e; e = e.parentElement) chain.push(e);
    let withTop = top;
    let bare = [0, 0, 0, 0];
    for (const e of chain) {
      const s = style(e);
      if (s.backgroundImage && s.backgroundImage !== 'none') return null;
      const bg = parse(s.backgroundColor) || [0, 0, 0, 0];
      withTop = over(withTop, bg);
      bare = over(bare, bg);
      const o = Number(s.opacity);
      withTop[3] *= o;
      bare[3] *= o;
    }
    const canvas = [255, 255, 255, 1];
    return { fg: over(withTop, canvas), bg: over(bare, canvas) };
  };
  const disabled = (el) => !!el.closest('[aria-disabled="true"],[disabled]');

  const contrast = [];
  const layout = [];
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const seen = new Set();
  for (let n = walker.nextNode(); n && texts.length < maxTexts; n = walker.nextNode()) {
    const text = n.textContent.trim();
    if (!text) continue;
    const el = n.parentElement;
    if (!el || seen.has(el) || ['SCRIPT', 'STYLE', 'NOSCRIPT', 'TITLE'].includes(el.tagName)) continue;
    seen.add(el);
    const range = document.createRange();
    range.selectNodeContents(n);
    const rects = [...range.getClientRects()].filter((r) => r.width >= 1 && r.height >= 1);
    if (!rects.length) continue;
    const opacity = shown(el);
    if (opacity < 0.05) continue;
    const box = rects.reduce(
      (a, r) => ({
        left: Math.min(a.left, r.left),
        top: Math.min(a.top, r.top),
        right: Math.max(a.right, r.right),
        bottom: Math.max(a.bottom, r.bottom),
      }),
      { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity },
    );
    const clips = clipOf(el);
    let visible = intersect(box, view);
    for (const c of clips) visible = intersect(visible, c.rect);
    if (empty(visible) || !onTop(el, visible)) continue;
    texts.push({ el, text, box, clips });
  }

  for (const { el, text, box, clips } of texts) {
    const s = style(el);
    const color = parse(s.color);
    const painted = color && paint(el, color);
    if (!painted) continue;
    const size = parseFloat(s.fontSize);
    const bold = Number(s.fontWeight) >= 700 || /Bold|Black/.test(s.fontFamily);
    const large = size >= 24 || (size >= 18.66 && bold);
    const need = large ? 3 : 4.5;
    const r = ratio(painted.fg, painted.bg);
    if (r + 0.005 < need && !disabled(el)) {
      contrast.push({
        text: text.slice(0, 40),
        fg: hex(painted.fg),
        bg: hex(painted.bg),
        ratio: Math.round(r * 100) / 100,
        need,
        where: where(el),
      });
    }
    // cut: clipped by a box that does not scroll that way, or out of the window outside any scroller
    const designed = s.textOverflow === 'ellipsis' || (s.webkitLineClamp && s.webkitLineClamp !== 'none');
    if (!designed) {
      let scrollX = false;
      let scrollY = false;
      for (const c of clips) {
        const canX = c.s.overflowX === 'auto' || c.s.overflowX === 'scroll';
        const canY = c.s.overflowY === 'auto' || c.s.overflowY === 'scroll';
        const cutX = box.left < c.rect.left - 1 || box.right > c.rect.right + 1;
        const cutY = box.top < c.rect.top - 1 || box.bottom > c.rect.bottom + 1;
        if ((cutX && !canX && !scrollX) || (cutY && !canY && !scrollY)) {
          layout.push({ kind: 'text cut', text: text.slice(0, 40), where: where(el) });
          break;
        }
        scrollX ||= canX;
        scrollY ||= canY;
      }
      if (!scrollX && (box.left < -1 || box.right > innerWidth + 1))
        layout.push({ kind: 'text out of the window', text: text.slice(0, 40), where: where(el) });
    }
  }
  // texts drawn over each other: both show where they meet (an opaque box between them covers one, which is layering, not overlap)
  const opaque = (e) => (parse(style(e).backgroundColor) || [0, 0, 0, 0])[3] >= 0.99;
  const coveredBy = (hit, under) => {
    for (let e = hit; e && !e.contains(under); e = e.parentElement) if (opaque(e)) return true;
    return false;
  };
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const a = texts[i];
      const b = texts[j];
      if (related(a.el, b.el)) continue;
      const x = intersect(a.box, b.box);
      if (x.right - x.left <= 2 || x.bottom - x.top <= 2) continue;
      const hit = document.elementFromPoint((x.left + x.right) / 2, (x.top + x.bottom) / 2);
      if (!hit) continue;
      const top = related(hit, a.el) ? a : related(hit, b.el) ? b : null;
      if (!top || coveredBy(hit, top === a ? b.el : a.el)) continue;
      layout.push({ kind: 'texts overlap', text: `${a.text.slice(0, 30)} / ${b.text.slice(0, 30)}`, where: where(a.el) });
    }
  }
  // controls and filled round shapes (avatars, icon circles) cut by a box that does not scroll,
  // or by the window; a control is also cut when something else is drawn over part of it
  const shapes = document.querySelectorAll('button,[role="button"],[role="tab"],[role="switch"],[role="link"],a,input,textarea,div');
  for (const el of shapes) {
    const interactive = el.tagName !== 'DIV' || el.hasAttribute('role');
    const r = el.getBoundingClientRect();
    if (r.width < 4 || r.height < 4) continue;
    if (!interactive) {
      const s = style(el);
      const round = parseFloat(s.borderTopLeftRadius) >= Math.min(r.width, r.height) / 2 - 1 && Math.abs(r.width - r.height) < 2;
      const filled = (parse(s.backgroundColor) || [0, 0, 0, 0])[3] > 0.05;
      if (!round || !filled || r.width < 20) continue;
    }
    if (shown(el) < 0.05) continue;
    const clips = clipOf(el);
    let visible = intersect(r, view);
    for (const c of clips) visible = intersect(visible, c.rect);
    if (empty(visible) || !onTop(el, visible)) continue;
    let cut = false;
    let scrollX = false;
    let scrollY = false;
    for (const c of [...clips, { rect: view, s: { overflowX: 'hidden', overflowY: 'hidden' } }]) {
      const canX = c.s.overflowX === 'auto' || c.s.overflowX === 'scroll';
      const canY = c.s.overflowY === 'auto' || c.s.overflowY === 'scroll';
      const cutX = r.left < c.rect.left - 1 || r.right > c.rect.right + 1;
      const cutY = r.top < c.rect.top - 1 || r.bottom > c.rect.bottom + 1;
      if ((cutX && !canX && !scrollX) || (cutY && !canY && !scrollY)) cut = true;
      scrollX ||= canX;
      scrollY ||= canY;
    }
    if (!cut && interactive && !scrollX && !scrollY) {
      // drawn under something else (a bar laid over the screen): each quarter must show the control
      // (points well inside, so a round control's empty corners do not count)
      const at = (fx, fy) => [r.left + r.width * fx, r.top + r.height * fy];
      const corners = [at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)];
      cut = corners.some(([x, y]) => {
        const hit = document.elementFromPoint(x, y);
        return hit && !related(hit, el) && coveredBy(hit, el);
      });
    }
    if (!cut && !interactive) {
      // a line drawn across a round shape's edge (a header's rule sitting on an icon circle) cuts it too
      const cx = (r.left + r.right) / 2;
      const touches = (y, side) => {
        for (let e = document.elementFromPoint(cx, y), n = 0; e && n < 6; e = e.parentElement, n++) {
          if (e.contains(el)) break;
          const b = e.getBoundingClientRect();
          const s = style(e);
          const width = parseFloat(side === 'bottom' ? s.borderBottomWidth : s.borderTopWidth);
          const edge = side === 'bottom' ? b.bottom : b.top;
          if (width > 0 && Math.abs(edge - (side === 'bottom' ? r.top : r.bottom)) <= 2) return true;
        }
        return false;
      };
      cut = touches(r.top - 1, 'bottom') || touches(r.bottom + 1, 'top');
    }
    if (cut)
      layout.push({
        kind: interactive ? 'control cut' : 'shape cut',
        text: (el.getAttribute('aria-label') || el.textContent || el.tagName).trim().slice(0, 40),
        where: where(el),
      });
  }
  // icons that are a control's only content
  for (const svg of document.querySelectorAll('svg')) {
    const control = svg.closest('button,[role="button"],[role="tab"],[role="link"],a');
    if (!control || control.textContent.trim() || disabled(svg)) continue;
    const r = svg.getBoundingClientRect();
    if (r.width < 8 || r.height < 8 || shown(svg) < 0.05) continue;
    let visible = intersect(r, view);
    for (const c of clipOf(svg)) visible = intersect(visible, c.rect);
    if (empty(visible) || !onTop(svg, visible)) continue;
    const stroke = svg.getAttribute('stroke');
    const fill = svg.getAttribute('fill');
    const raw =
      stroke && stroke !== 'none' && stroke !== 'currentColor'
        ? stroke
        : fill && fill !== 'none' && fill !== 'currentColor'
          ? fill
          : style(svg).color;
    const probe = document.createElement('span');
    probe.style.color = raw;
    document.body.appendChild(probe);
    const color = parse(getComputedStyle(probe).color);
    probe.remove();
    const painted = color && paint(svg, color);
    if (!painted) continue;
    const q = ratio(painted.fg, painted.bg);
    if (q + 0.005 < 3)
      contrast.push({
        text: `icon of ${control.getAttribute('aria-label') || '?'}`,
        fg: hex(painted.fg),
        bg: hex(painted.bg),
        ratio: Math.round(q * 100) / 100,
        need: 3,
        where: where(svg),
      });
  }
  return { contrast, layout, count: texts.length };
}

/** Contrast and layout problems of what the page shows now. */
export async function auditScreen(page, { maxTexts = 600 } = {}) {
  return page.evaluate(auditInPage, { maxTexts });
}

/**
 * Runs inside the page: describes the focused element and why it must not hold the focus (not
 * visible, zero-size, out of the window, under aria-hidden or inert, covered by the screen shown).
 */
function focusInPage() {
  const el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement) return { none: true };
  const label = (el.getAttribute('aria-label') || el.textContent || el.tagName).trim().slice(0, 50);
  const testId = el.closest('[data-testid]')?.getAttribute('data-testid') ?? null;
  const problems = [];
  const r = el.getBoundingClientRect();
  if (r.width < 1 || r.height < 1) problems.push('zero-size');
  if (el.closest('[aria-hidden="true"]')) problems.push('under aria-hidden');
  if (el.closest('[inert]')) problems.push('under inert');
  for (let e = el; e; e = e.parentElement) {
    const s = getComputedStyle(e);
    if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) {
      problems.push('not visible');
      break;
    }
  }
  let visible = {
    left: Math.max(r.left, 0),
    top: Math.max(r.top, 0),
    right: Math.min(r.right, innerWidth),
    bottom: Math.min(r.bottom, innerHeight),
  };
  for (let e = el.parentElement; e && e !== document.documentElement; e = e.parentElement) {
    const s = getComputedStyle(e);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    const c = e.getBoundingClientRect();
    visible = {
      left: Math.max(visible.left, c.left),
      top: Math.max(visible.top, c.top),
      right: Math.min(visible.right, c.right),
      bottom: Math.min(visible.bottom, c.bottom),
    };
  }
  if (visible.right - visible.left < 1 || visible.bottom - visible.top < 1) problems.push('off-screen');
  else {
    const pts = [
      [(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2],
      [visible.left + 1, visible.top + 1],
      [visible.right - 1, visible.bottom - 1],
    ];
    const hit = pts.some(([x, y]) => {
      const h = document.elementFromPoint(x, y);
      return h && (h === el || el.contains(h) || h.contains(el));
    });
    if (!hit) problems.push('covered (an inactive screen)');
  }
  const s = getComputedStyle(el);
  const ring = (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0) || (s.boxShadow && s.boxShadow !== 'none');
  if (!ring && !['INPUT', 'TEXTAREA'].includes(el.tagName)) problems.push('no visible focus');
  return { label, testId, problems, key: `${label}|${Math.round(r.left)},${Math.round(r.top)}` };
}

/** Boxes that clip without scrolling but were scrolled (by focus or script): their content sits askew. */
function scrolledClipsInPage() {
  const out = [];
  for (const e of document.querySelectorAll('body *')) {
    if (e.scrollTop === 0 && e.scrollLeft === 0) continue;
    if (['INPUT', 'TEXTAREA'].includes(e.tagName)) continue;
    const s = getComputedStyle(e);
    const hiddenX = s.overflowX === 'hidden' || s.overflowX === 'clip';
    const hiddenY = s.overflowY === 'hidden' || s.overflowY === 'clip';
    if ((hiddenX && e.scrollLeft !== 0) || (hiddenY && e.scrollTop !== 0)) {
      out.push({
        where: e.closest('[data-testid]')?.getAttribute('data-testid') ?? e.tagName,
        scrollTop: e.scrollTop,
        scrollLeft: e.scrollLeft,
      });
    }
  }
  return out;
}

/**
 * Presses Tab through the screen from the top (at most `max` presses, stopping once the focus
 * comes round again) and answers {stops, problems}: where each press put the focus and every stop
 * that lands on something not shown, plus clipping boxes that were scrolled on the way.
 */
export async function walkTab(page, { max = 60 } = {}) {
  // Tab starts where the last focus or click was: start it from the top of the page instead
  await page.evaluate(() => {
    document.activeElement?.blur?.();
    window.getSelection()?.removeAllRanges();
    const start = document.createElement('span');
    start.tabIndex = -1;
    start.id = '__audit-start';
    document.body.prepend(start);
    start.focus({ preventScroll: true });
  });
  const stops = [];
  const problems = [];
  let first = null;
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    if (i === 0) await page.evaluate(() => document.getElementById('__audit-start')?.remove());
    const f = await page.evaluate(focusInPage);
    if (f.none) continue;
    if (first === f.key && stops.length > 1) break;
    first ??= f.key;
    stops.push(f.label);
    if (f.problems.length) problems.push({ label: f.label, testId: f.testId, problems: f.problems });
  }
  for (const s of await page.evaluate(scrolledClipsInPage))
    problems.push({
      label: 'a clipping box was scrolled',
      testId: s.where,
      problems: [`scrollTop ${s.scrollTop}, scrollLeft ${s.scrollLeft}`],
    });
  return { stops, problems };
}

/**
 * Runs inside the page: texts and controls of the screens that the bar (`selector`) is drawn over,
 * where they would show but for it (inactive screens and what their scrollers clip are not shown
 * anyway). Sheets and dialogs drawn over the bar are not under it.
 */
function underBarInPage(selector) {
  const bar = document.querySelector(selector);
  const b = bar?.getBoundingClientRect();
  if (!b || b.width < 1 || b.height < 1) return [];
  const out = [];
  const seen = new Set();
  const shown = (el) => {
    if (el.closest('[inert],[aria-hidden="true"]')) return false;
    for (let e = el; e; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) < 0.05) return false;
    }
    return true;
  };
  const within = (el, r) => {
    // the part of the rectangle its clipping boxes let show
    let v = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (let e = el.parentElement; e && e !== document.documentElement; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const c = e.getBoundingClientRect();
      v = {
        left: Math.max(v.left, c.left),
        top: Math.max(v.top, c.top),
        right: Math.min(v.right, c.right),
        bottom: Math.min(v.bottom, c.bottom),
      };
    }
    return v;
  };
  const consider = (el, r, what) => {
    if (seen.has(el) || bar.contains(el) || el.contains(bar)) return;
    const v = within(el, r);
    const x = {
      left: Math.max(v.left, b.left),
      top: Math.max(v.top, b.top),
      right: Math.min(v.right, b.right),
      bottom: Math.min(v.bottom, b.bottom),
    };
    if (x.right - x.left < 1 || x.bottom - x.top < 1) return;
    for (const fx of [0.2, 0.5, 0.8]) {
      for (const fy of [0.2, 0.5, 0.8]) {
        const hit = document.elementFromPoint(x.left + (x.right - x.left) * fx, x.top + (x.bottom - x.top) * fy);
        if (hit && bar.contains(hit)) {
          seen.add(el);
          const where = el.closest('[data-testid]')?.getAttribute('data-testid') ?? el.tagName;
          out.push({ what, where });
          return;
        }
      }
    }
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    const text = n.textContent.trim();
    if (!el || !text || !shown(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const r of range.getClientRects()) consider(el, r, `text "${text.slice(0, 30)}"`);
  }
  for (const el of document.querySelectorAll(
    'button,[role="button"],[role="tab"],[role="radio"],[role="switch"],[role="link"],a,input,textarea',
  )) {
    if (shown(el))
      consider(
        el,
        el.getBoundingClientRect(),
        `control "${(el.getAttribute('aria-label') || el.textContent || el.tagName).trim().slice(0, 30)}"`,
      );
  }
  return out;
}

/** Texts and controls of the screens drawn under the bar `selector` as [{what, where}] (none while it is not shown). */
export async function underBar(page, selector) {
  return page.evaluate(underBarInPage, selector);
}
