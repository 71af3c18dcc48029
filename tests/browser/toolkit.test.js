'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./support/harness');

let browser;
const near = (actual, want, what) => assert.ok(Math.abs(actual - want) < 0.01, `${what}: ${actual} is not ${want}`);
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const ITEMS = [
  { label: 'DeepL', value: 'deepl', checked: true, note: '速度快' },
  { label: 'Qwen-MT', value: 'qwen', note: '专业翻译' },
  '-',
  { label: 'DeepSeek', value: 'deepseek', note: '懂上下文' },
];

// Opens a menu under the element `id` and answers the anchor's and the menu's rectangles.
function openMenu(page, id) {
  return page.evaluate(([anchorId, items]) => {
    const anchor = document.getElementById(anchorId);
    const menu = ovMenu(anchor, items, (v) => { window.picked = v; });
    const a = anchor.getBoundingClientRect();
    // The menu's placement without its pop-in transform.
    const left = parseFloat(menu.style.left);
    const top = parseFloat(menu.style.top);
    return {
      anchor: { left: a.left, right: a.right, top: a.top, bottom: a.bottom },
      menu: { left, top, right: left + menu.offsetWidth, bottom: top + menu.offsetHeight },
      width: innerWidth,
      height: innerHeight,
    };
  }, [id, ITEMS]);
}

test('the menu opens under its anchor and stays inside the window at the edges', async () => {
  const page = await openPage(browser, '/fixtures/toolkit.html', { viewport: { width: 300, height: 260 } });

  const normal = await openMenu(page, 'left');
  near(normal.menu.left, normal.anchor.left, 'left edge on the anchor');
  near(normal.menu.top, normal.anchor.bottom + 4, '4 px under the anchor');
  await page.shot('menu-under-anchor');

  const right = await openMenu(page, 'right');
  assert.equal(await page.locator('.menu').count(), 1, 'one menu at a time');
  near(right.menu.right, right.width - 4, 'kept 4 px inside the right edge');

  const bottom = await openMenu(page, 'bottom');
  near(bottom.menu.bottom, bottom.anchor.top - 4, 'opens upwards near the bottom');
  await page.waitForTimeout(300); // let the pop-in finish for the picture
  await page.shot('menu-upwards');

  // Too tall for either side: pinned 4 px under the top.
  const tall = await page.evaluate(() => {
    const many = Array.from({ length: 30 }, (_, i) => ({ label: `item ${i}`, value: i }));
    return parseFloat(ovMenu(document.getElementById('bottom'), many, () => {}).style.top);
  });
  assert.equal(tall, 4);
  await page.context().close();
});

// The menu listens for presses from the turn after its opening on; a zero-delay timer set after
// the menu's own has run once the menu listens. Its pop-in is over once its animations are.
const menuReady = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0))
  .then(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})))));

test('menu picks, presses inside and outside', async () => {
  const page = await openPage(browser, '/fixtures/toolkit.html');
  await openMenu(page, 'left');
  await menuReady(page);
  await page.mouse.click(5, 355); // the press that follows the opening turn closes it
  assert.equal(await page.locator('.menu').count(), 0);

  await openMenu(page, 'left');
  await menuReady(page);
  const sep = await page.locator('.menu .msep').boundingBox();
  await page.mouse.click(sep.x + 5, sep.y + sep.height / 2);
  assert.equal(await page.locator('.menu').count(), 1, 'a press inside keeps it');
  await page.hover('.menu button:nth-of-type(2)');
  const hover = await page.locator('.menu button:nth-of-type(2)').evaluate((b) => getComputedStyle(b).color);
  assert.equal(hover, 'rgb(255, 255, 255)');
  await page.click('.menu button:nth-of-type(2)');
  assert.equal(await page.evaluate(() => window.picked), 'qwen');
  assert.equal(await page.locator('.menu').count(), 0);
  await page.context().close();
});

// [token, light, dark] as the theme defines them; null: the light value stays in the dark set.
const TOKENS = [
  ['--accent', '#00a884', '#00a884'],
  ['--accent-ink', '#00866a', '#3fcfa6'],
  ['--accent-soft', 'rgba(0, 168, 132, .12)', 'rgba(63, 207, 166, .15)'],
  ['--accent-soft2', 'rgba(0, 168, 132, .2)', 'rgba(63, 207, 166, .24)'],
  ['--ink', '#1d1d1f', '#f5f5f7'],
  ['--ink2', '#6e6e73', '#a1a1a6'],
  ['--ink3', '#a1a1a6', '#6e6e73'],
  ['--bg', '#f2f2f7', '#161618'],
  ['--surface', '#ffffff', '#1f1f21'],
  ['--surface2', '#f5f5f7', '#2a2a2d'],
  ['--fill', 'rgba(120, 120, 128, .12)', 'rgba(120, 120, 128, .26)'],
  ['--fill2', 'rgba(120, 120, 128, .07)', 'rgba(120, 120, 128, .15)'],
  ['--sep', 'rgba(60, 60, 67, .13)', 'rgba(255, 255, 255, .1)'],
  ['--float', 'rgba(255, 255, 255, .97)', 'rgba(40, 40, 43, .98)'],
  ['--float-line', 'rgba(0, 0, 0, .07)', 'rgba(255, 255, 255, .09)'],
  ['--shadow-s', '0 1px 2px rgba(0, 0, 0, .06), 0 3px 10px rgba(0, 0, 0, .09)', '0 1px 2px rgba(0, 0, 0, .3), 0 4px 12px rgba(0, 0, 0, .35)'],
  ['--shadow-l', '0 1px 3px rgba(0, 0, 0, .08), 0 8px 24px rgba(0, 0, 0, .16)', '0 1px 3px rgba(0, 0, 0, .4), 0 10px 28px rgba(0, 0, 0, .5)'],
  ['--shadow-float', '0 1px 2px rgba(0, 0, 0, .07), 0 3px 10px rgba(0, 0, 0, .11)', '0 1px 2px rgba(0, 0, 0, .4), 0 3px 10px rgba(0, 0, 0, .38)'],
  ['--red', '#ff3b30', '#ff453a'],
  ['--red-ink', '#d70015', '#ff6961'],
  ['--orange', '#ff9500', '#ff9f0a'],
  ['--orange-ink', '#c26a00', '#ffb340'],
  ['--blue', '#007aff', '#0a84ff'],
  ['--purple', '#af52de', '#bf5af2'],
  ['--teal', '#30b0c7', '#40c8e0'],
  ['--gray', '#8e8e93', null],
  ['--indigo', '#5856d6', '#5e5ce6'],
  ['--pink', '#ff2d55', '#ff375f'],
  ['--back-bg', '#fffbe6', '#2e2b1c'],
  ['--back-line', '#f3e3a1', '#5a4f1c'],
  ['--back-ink', '#8a6d00', '#e6c65c'],
  ['--deepl-bg', '#e8f0fe', '#1d2b45'],
  ['--deepl', '#1a56c4', '#8ab4ff'],
  ['--qwen-bg', '#fff1e0', '#3a2a16'],
  ['--qwen', '#b45309', '#fcc58b'],
  ['--ds-bg', '#f1e8fd', '#2e2340'],
  ['--ds', '#6b2fc7', '#c9a5ff'],
  ['--r-s', '8px', null],
  ['--r-m', '12px', null],
  ['--r-l', '18px', null],
  ['--spring', 'cubic-bezier(.32, 1.28, .5, 1)', null],
  ['--ease', 'cubic-bezier(.25, .8, .25, 1)', null],
];

test('the light and dark token sets, and the page following the system preference', async () => {
  // Reduced motion, so that colours read right after a change are the final ones.
  const page = await openPage(browser, '/fixtures/toolkit.html', { dark: true, reducedMotion: true });
  const read = () => page.evaluate((names) => {
    const cs = getComputedStyle(document.documentElement);
    return names.map((n) => cs.getPropertyValue(n).trim().replace(/\s+/g, ' '));
  }, TOKENS.map((t) => t[0]));

  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false);
  assert.deepEqual(await read(), TOKENS.map((t) => t[1]));
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'light');

  await page.evaluate(() => ovFollowTheme());
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  assert.deepEqual(await read(), TOKENS.map((t) => t[2] || t[1]));
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
  await page.evaluate(() => { document.getElementById('sw').checked = false; });
  // The track colour changes through a short transition: wait for where it ends.
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.switch span')).backgroundColor === 'rgb(57, 57, 61)');
  await page.evaluate(() => {
    document.getElementById('sw').checked = true;
    Object.keys(OV_ICONS).forEach((n) => document.getElementById('icons').appendChild(ovIconEl(n)));
    ovToast('已复制');
  });
  await page.shot('toolkit-dark');

  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
  await page.shot('toolkit-light');
  await page.context().close();
});

test('icons draw at 16 px with round 1.8 strokes; reduced motion shortens every animation', async () => {
  const page = await openPage(browser, '/fixtures/toolkit.html', { reducedMotion: true });
  const icon = await page.evaluate(() => {
    const el = document.getElementById('icons').appendChild(ovIconEl('gear'));
    const cs = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    return [r.width, r.height, cs.fill, cs.strokeWidth, cs.strokeLinecap, cs.strokeLinejoin];
  });
  assert.deepEqual(icon, [16, 16, 'none', '1.8px', 'round', 'round']);

  const timing = await page.evaluate(() => {
    ovToast('已保存');
    const menu = ovMenu(document.getElementById('left'), [{ label: 'x', value: 1 }], () => {});
    const toast = getComputedStyle(document.getElementById('ov-toast'));
    return [toast.transitionDuration, getComputedStyle(menu).animationDuration];
  });
  assert.deepEqual(timing, ['0.001s', '0.001s']);
  await page.context().close();
});
