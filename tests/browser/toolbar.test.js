'use strict';
// The toolbar page in chromium under the page security policy: real layout, the size report,
// clicks forwarded by page coordinates, screenshots of each view.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./support/harness');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const ANSWERS = { toolbar_layout: null, toolbar_action: null, window_ready: null };

// The browser may ask for a site icon, which no window of the program has.
const noFavicon = (page) => page.route('**/favicon.ico', (r) => r.fulfill({ status: 204, body: '' }));

async function openToolbar(options = {}) {
  const page = await openPage(browser, 'toolbar.html',
    Object.assign({ store: { uiLang: 'zh' }, answers: ANSWERS, before: noFavicon }, options));
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'window_ready'));
  return page;
}

const calls = (page, cmd) => page.evaluate((c) => window.__ovFake.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

async function show(page, payload) {
  const before = (await calls(page, 'toolbar_layout')).length;
  await page.evaluate((p) => window.__ovFake.emit('toolbar:show', p), payload);
  await page.waitForFunction((n) => window.__ovFake.calls.filter((x) => x.cmd === 'toolbar_layout').length > n, before);
  // Coordinates are read after the entry animation, as the native side places the window.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
}

async function centre(page, selector) {
  return page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
}

test('the size report encloses the capsule and its shadow margin', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'reader', app: 'WhatsApp.exe', target: 'EN-US' });
  const layout = (await calls(page, 'toolbar_layout')).pop();
  const box = await page.evaluate(() => {
    const f = document.getElementById('frame').getBoundingClientRect();
    const b = document.getElementById('qzeb-bar').getBoundingClientRect();
    return { fw: f.width, fh: f.height, left: b.left - f.left, top: b.top - f.top, right: f.right - b.right, bottom: f.bottom - b.bottom };
  });
  assert.deepEqual(layout, { w: Math.ceil(box.fw), h: Math.ceil(box.fh) });
  assert.deepEqual([box.left, box.top, box.right, box.bottom].map(Math.round), [12, 10, 12, 14]);
  assert.deepEqual(await page.problems(), []);
  await page.shot('toolbar-reader');
  await page.context().close();
});

test('forwarded clicks: a button presses, the separator and the capsule padding do nothing', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'writer', app: 'WeChat.exe', target: 'DE' });
  const emitClick = (p) => page.evaluate((pt) => window.__ovFake.emit('toolbar:click', pt), p);

  await emitClick(await centre(page, '.ov-sep'));
  const pad = await page.evaluate(() => {
    const r = document.getElementById('qzeb-bar').getBoundingClientRect();
    return { x: r.left + 1.5, y: r.top + r.height / 2 };
  });
  await emitClick(pad);
  // Clicks are handled in order: when the press on a button has arrived, the two clicks
  // before it have been handled too, and they pressed nothing.
  await emitClick(await centre(page, 'button[data-act="check"] svg'));
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'toolbar_action'));
  assert.deepEqual(await calls(page, 'toolbar_action'), [{ act: 'check' }]);
  await page.shot('toolbar-writer');

  await emitClick(await centre(page, 'button[data-act="tone"]'));
  await page.waitForSelector('button[data-act="tone_formal"]');
  await page.shot('toolbar-tone');
  await page.context().close();
});

test('more page, flash line and the dark theme render without problems', async () => {
  const page = await openToolbar({ dark: true });
  await show(page, { mode: 'reader', app: '', target: 'EN-US' });
  await page.click('button[data-act="more"]');
  await page.waitForSelector('button[data-act="never"]');
  assert.equal(await page.getAttribute('button[data-act="never"]', 'title'), '在 这个软件 里不再弹出');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  await page.shot('toolbar-more-dark');
  await page.evaluate(() => window.__ovFake.emit('toolbar:flash', { count: 2 }));
  assert.equal(await page.textContent('.ov-flash'), '已记下 2 条，点“帮我回”时一起参考');
  await page.shot('toolbar-flash-dark');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});
