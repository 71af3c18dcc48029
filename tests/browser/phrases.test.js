'use strict';
// The phrase picker in chromium: keyboard use with real key events, the panel inside its
// window, the confirm dialog shown alone, screenshots.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./support/harness');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const noFavicon = (page) => page.route('**/favicon.ico', (r) => r.fulfill({ status: 204, body: '' }));

async function openPicker(options = {}) {
  const page = await openPage(browser, 'phrases.html', Object.assign({
    store: { uiLang: 'zh', apiKey: 'k' }, answers: { phrase_insert: null, phrase_cancel: null },
    viewport: { width: 484, height: 410 }, label: 'phrases', before: noFavicon,
  }, options));
  await page.waitForFunction(() => document.getElementById('lang').options.length === 29);
  await page.evaluate(() => {
    window.translate = (msg) => Promise.resolve({ results: [{ text: `[${msg.target}] ${msg.texts[0]}`, detected: '' }], engine: 'qwen', note: '' });
  });
  await page.evaluate(() => window.__ovFake.emit('phrases:open', { lang: 'ES', app: 'WhatsApp.exe' }));
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'q');
  return page;
}

const inserted = (page) => page.evaluate(() => window.__ovFake.calls.filter((c) => c.cmd === 'phrase_insert').map((c) => c.args));

test('typing filters, arrows move, Enter inserts the translated phrase', async () => {
  const page = await openPicker();
  assert.equal(await page.locator('.qzeb-ph-item').count(), 10);
  const frame = await page.evaluate(() => {
    const r = document.getElementById('frame').getBoundingClientRect();
    return { w: r.width, h: r.height };
  });
  assert.equal(frame.w, 484);
  assert.ok(frame.h <= 408, `frame height ${frame.h}`);
  await page.shot('phrases-open');

  await page.keyboard.type('报');
  assert.deepEqual(await page.locator('.qzeb-ph-item .ph-key').allTextContents(), ['报价', '需求', '跟进']);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.textContent('.qzeb-active .ph-key'), '跟进');
  await page.shot('phrases-search');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'phrase_insert'));
  assert.deepEqual(await inserted(page), [{ text: '[ES] 您好，想跟进一下之前的报价，请问有什么问题或需要调整的地方吗？' }]);
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});

test('the confirm dialog shows alone; Escape in it inserts nothing and keeps the picker', async () => {
  const page = await openPicker();
  await page.evaluate(() => { window.ovNumCheck = () => ({ bad: [{ kind: 'num', text: '原文的“7”在译文里找不到' }], warn: [] }); });
  await page.keyboard.type('报价');
  await page.keyboard.press('Enter');
  await page.waitForSelector('dialog#ov-phrase-vars');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('qzeb-phrases')).visibility), 'hidden');
  assert.equal(await page.evaluate(() => document.getElementById('ov-phrase-vars').matches(':modal')), true);
  await page.shot('phrases-confirm');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('ov-phrase-vars'));
  assert.deepEqual(await inserted(page), []);
  assert.equal(await page.evaluate(() => window.__ovFake.calls.some((c) => c.cmd === 'phrase_cancel')), false);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('qzeb-phrases')).visibility), 'visible');
  await page.context().close();
});

test('English interface and dark theme', async () => {
  const page = await openPicker({ store: { uiLang: 'en', apiKey: 'k' }, dark: true });
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Search quick phrases, e.g. lead time, quote');
  assert.match(await page.textContent('.ov-keys'), /Translate and insert/);
  await page.shot('phrases-english-dark');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});
