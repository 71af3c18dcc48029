'use strict';
// The popup page in chromium: the size report follows the card, the height animation rule,
// the head drag, and screenshots of a result, the language page and a reply draft.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./support/harness');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const ANSWERS = {};
for (const c of ['popup_layout', 'popup_close', 'set_tray_labels', 'window_ready', 'copy_text', 'remember_lang',
  'replace_selection', 'replace_input', 'undo_replace', 'popup_interactive', 'open_settings_window']) ANSWERS[c] = null;

const noFavicon = (page) => page.route('**/favicon.ico', (r) => r.fulfill({ status: 204, body: '' }));

// Opens the popup with a stand-in engine that answers "<target>:<text>" (back-translations
// answer the text they were given).
async function openPopup(options = {}) {
  const page = await openPage(browser, 'popup.html', Object.assign({
    store: { uiLang: 'zh', apiKey: 'k', qwenKey: 'k' }, answers: ANSWERS, viewport: { width: 400, height: 700 }, before: noFavicon,
  }, options));
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'window_ready'));
  await page.evaluate(() => {
    window.translate = (msg) => Promise.resolve({
      results: [{ text: msg.source ? `回译：${msg.texts[0]}` : `${msg.target}: We can ship within 15 days after the deposit.`, detected: 'EN' }],
      engine: msg.source ? 'deepl' : 'qwen', note: '',
    });
  });
  return page;
}

const calls = (page, cmd) => page.evaluate((c) => window.__ovFake.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const run = (page, job) => page.evaluate((j) => window.__ovFake.emit('popup:run', Object.assign({ context: null, app: 'WhatsApp.exe' }, j)), job);
const settleAnimations = (page) => page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
const heightAnimations = (page) => page.evaluate(() =>
  document.getElementById('ov-popup').getAnimations().filter((a) => a.effect.getKeyframes().some((k) => 'height' in k)).length);

test('the size report follows the card, rounded up', async () => {
  const page = await openPopup();
  await run(page, { act: 'check', text: '定金到账后 15 天内发货。' });
  await page.waitForSelector('#qzeb-back .bt-text');
  await settleAnimations(page);
  // The last report names the card as it stands once its animations are over.
  await page.waitForFunction(() => {
    const reports = window.__ovFake.calls.filter((c) => c.cmd === 'popup_layout');
    const last = reports.length && reports[reports.length - 1].args;
    const r = document.getElementById('frame').getBoundingClientRect();
    return !!last && last.w === Math.ceil(r.width) && last.h === Math.ceil(r.height);
  });
  const frameSize = () => {
    const r = document.getElementById('frame').getBoundingClientRect();
    return { w: Math.ceil(r.width), h: Math.ceil(r.height) };
  };
  const frame = await page.evaluate(frameSize);
  assert.deepEqual((await calls(page, 'popup_layout')).pop(), frame);
  assert.equal(frame.w, 372 + 24, 'card 372 px plus the frame margin');
  assert.deepEqual(await page.problems(), []);
  await page.shot('popup-check-preview');
  await page.context().close();
});

test('height changes of more than 2 px animate, smaller ones and reduced motion do not', async () => {
  for (const reducedMotion of [false, true]) {
    const page = await openPopup({ reducedMotion });
    await run(page, { act: 'translate', text: 'We can ship within 15 days.' });
    await page.waitForSelector('.ov-out');
    await settleAnimations(page);
    // The copy status adds a line: a real height change.
    await page.click('.ov-foot button[data-act="copy"]');
    await page.waitForSelector('.ov-body .ov-note.ok');
    assert.equal(await heightAnimations(page), reducedMotion ? 0 : 1, `reduced motion ${reducedMotion}`);
    await settleAnimations(page);
    // Copying again renders the same height: nothing to animate. The new status line is a
    // fresh element, the sign that the card rendered again.
    await page.$eval('.ov-body .ov-note.ok', (n) => { n.dataset.before = '1'; });
    await page.click('.ov-foot button[data-act="copy"]');
    await page.waitForFunction(() => {
      const n = document.querySelector('.ov-body .ov-note.ok');
      return n && !n.dataset.before;
    });
    assert.equal(await heightAnimations(page), 0);
    await page.context().close();
  }
});

test('a press on the head starts a window drag, a press on its buttons does not', async () => {
  const page = await openPopup();
  await run(page, { act: 'translate', text: 'Hello' });
  await page.waitForSelector('.ov-out');
  await settleAnimations(page);
  await page.click('.ov-head .x');
  assert.deepEqual(await page.evaluate(() => window.__ovFake.windowCalls), []);
  await page.mouse.move(...Object.values(await page.evaluate(() => {
    const r = document.querySelector('.ov-title').getBoundingClientRect();
    return { x: r.left + r.width - 4, y: r.top + r.height / 2 };
  })));
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => window.__ovFake.windowCalls.map((c) => c.op)), ['startDragging']);
  await page.context().close();
});

test('language page and reply draft render within the card', async () => {
  const page = await openPopup();
  await run(page, { act: 'replace', text: '定金到账后 15 天内发货。' });
  await page.waitForSelector('.ov-foot button[data-act="undo"]');
  await page.waitForSelector('#qzeb-back .bt-text');
  await settleAnimations(page);
  await page.shot('popup-replaced');
  await page.click('.ov-target');
  await page.waitForSelector('.ov-choice[data-lang="DE"]');
  await settleAnimations(page);
  const fits = await page.evaluate(() => {
    const c = document.getElementById('ov-popup').getBoundingClientRect();
    return c.height <= 600;
  });
  assert.ok(fits);
  await page.shot('popup-language-page');

  await page.evaluate(() => {
    window.ovReplyAsk = async () => ({ lang: 'ES', summary: '询问交期和付款方式', missing: ['数量'], draft: '您好，常规型号 3–5 天发货，付款方式为 T/T。', confirm: ['交期'], questions: [] });
  });
  await run(page, { act: 'reply', text: '¿Cuándo pueden enviar?', context: [
    { text: '¿Cuándo pueden enviar?', side: 'customer', checked: true, group: 1, ago: 30 },
  ] });
  await page.waitForSelector('.ov-ta');
  await settleAnimations(page);
  assert.deepEqual(await calls(page, 'popup_interactive'), [{ on: true }]);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'ov-ta');
  await page.shot('popup-reply-draft');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});

test('the empty card reports no size; the first job reports the card', async () => {
  const page = await openPopup();
  // The page observes the frame from its start; an observer made now is told of the frame's
  // size in the same round or a later one, so once it has been, the page's has been too.
  await page.evaluate(() => new Promise((resolve) => {
    new ResizeObserver((entries, observer) => { observer.disconnect(); resolve(); }).observe(document.getElementById('frame'));
  }));
  assert.deepEqual(await calls(page, 'popup_layout'), []);
  await run(page, { act: 'input_none', text: '' });
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'popup_layout'));
  const first = (await calls(page, 'popup_layout'))[0];
  assert.equal(first.w, 396);
  assert.ok(first.h > 60, `height ${first.h}`);
  await page.context().close();
});

test('forwarded clicks reach the engine menu: the chip opens it, an item switches the engine', async () => {
  const page = await openPopup({ store: { uiLang: 'zh', apiKey: 'k', qwenKey: 'k', deepseekKey: 'k' } });
  await page.evaluate(() => {
    window.translate = (msg) => Promise.resolve({ results: [{ text: `${msg.engine || 'deepl'} says hi`, detected: 'EN' }], engine: msg.engine || 'deepl', note: '' });
  });
  await run(page, { act: 'translate', text: 'Hello there' });
  await page.waitForSelector('.ov-out');
  await settleAnimations(page);
  const forward = async (selector) => {
    const p = await page.evaluate((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
    await page.evaluate((pt) => window.__ovFake.emit('popup:click', pt), p);
  };
  await forward('.ov-head .chip');
  await page.waitForSelector('.menu');
  await settleAnimations(page);
  await page.shot('popup-engine-menu');
  const items = await page.locator('.menu button').allTextContents();
  assert.equal(items.length, 3);
  await forward('.menu button:nth-of-type(3)');
  await page.waitForFunction(() => document.querySelector('.ov-out') && document.querySelector('.ov-out').textContent === 'deepseek says hi');
  assert.equal(await page.locator('.menu').count(), 0);

  // A forwarded click outside an open menu closes it.
  await forward('.ov-head .chip');
  await page.waitForSelector('.menu');
  await forward('.ov-out');
  await page.waitForFunction(() => !document.querySelector('.menu'));
  await page.context().close();
});
