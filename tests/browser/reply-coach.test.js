'use strict';
// The reply job with its coach in chromium, drafting against the loopback DeepSeek stand-in
// (the page's fetch is forwarded to it): the user's own clicks revise the draft with a strategy,
// every version is kept, an edit made while a revision runs is never overwritten.
const test = require('node:test');
const assert = require('node:assert/strict');
const https = require('node:https');
const { launch, openPage } = require('./support/harness');
const { startStandins } = require('../standins/server');
const { deepseekStream } = require('../standins/deepseek');

let browser;
let s;
test.before(async () => { [browser, s] = await Promise.all([launch(), startStandins()]); });
test.after(async () => { if (browser) await browser.close(); if (s) await s.close(); });
test.beforeEach(() => s.reset());

const ANSWERS = {};
for (const c of ['popup_layout', 'popup_close', 'set_tray_labels', 'window_ready', 'copy_text', 'remember_lang',
  'popup_interactive', 'open_settings_window']) ANSWERS[c] = null;

const D1 = '您好，MCCB 100A 有现货。价格【待确认：单价】。';
const D2 = '您好，MCCB 100A 有现货，品质稳定，价格按报价单执行。';

function reply(draft, extra) {
  return Object.assign({ lang: 'es', summary_zh: '问价格和现货', draft_zh: draft, missing: [], confirm: ['单价'],
    questions: [{ question: '价格多少', evidence: '' }, { question: '有现货吗', evidence: 'MCCB 100A 有现货' }] }, extra);
}

function streamed(obj, extra) {
  return Object.assign({ stream: deepseekStream(JSON.stringify(obj)) }, extra);
}

// The page's HTTP goes to the stand-in through the test process (which trusts its CA).
function forward(url, init) {
  return new Promise((resolve, reject) => {
    const req = https.request(url, { method: init.method || 'GET', headers: init.headers || {}, ca: s.ca }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({
        status: res.statusCode,
        headers: { 'content-type': String(res.headers['content-type'] || 'text/plain') },
        body: Buffer.concat(parts).toString('utf8'),
      }));
    });
    req.on('error', reject);
    if (init.body) req.write(init.body);
    req.end();
  });
}

async function openReply(first) {
  const page = await openPage(browser, 'popup.html', {
    store: { uiLang: 'zh', deepseekKey: 'ds-key', industry: '低压电器' },
    answers: ANSWERS,
    viewport: { width: 420, height: 760 },
    async before(p) {
      await p.route('**/favicon.ico', (r) => r.fulfill({ status: 204, body: '' }));
      await p.exposeFunction('__standin', forward);
      await p.addInitScript((services) => { window.OV_ENDPOINTS = services; }, s.services);
    },
  });
  await page.waitForFunction(() => window.__ovFake.calls.some((c) => c.cmd === 'window_ready'));
  await page.evaluate(() => {
    window.__ovFake.http = (url, init) => window.__standin(url, { method: init.method, headers: init.headers, body: init.body });
  });
  s.script('deepseek', 'POST /chat/completions', streamed(first || reply(D1)));
  await page.evaluate(() => window.__ovFake.emit('popup:run', {
    act: 'reply', text: '¿Precio?', app: 'WhatsApp.exe', context: [
      { text: '¿Precio del MCCB 100A? Tel +34 600 123 456', side: 'customer', checked: true, group: 1, ago: 40 },
      { text: '¿Tienen stock?', side: 'customer', checked: true, group: 1, ago: 20 },
    ],
  }));
  await page.waitForSelector('.ov-ta');
  // The card grows into place; a click during that animation can land beside the summary.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
  await page.click('.ov-coach-strategy > summary');
  await page.waitForSelector('.ov-coach-strategy[open] .ov-coach-update', { state: 'visible' });
  return page;
}

const chats = () => s.requests('deepseek', '/chat/completions').map((q) => q.json);
const value = (page, sel) => page.$eval(sel, (e) => e.value);
const text = (page, sel) => page.$eval(sel, (e) => e.textContent);
const versionNames = (page) => page.$$eval('.ov-coach-versions option', (os) => os.map((o) => o.textContent));

test('a revision with a strategy becomes the shown version, and every version can be chosen again', async () => {
  const page = await openReply();
  assert.equal(await value(page, '.ov-ta'), D1);
  assert.equal(await text(page, '.ov-coach-questions > summary'), '客户问题 2 项，待核对 1 项');
  assert.equal(await page.isVisible('.ov-coach-versions'), false);

  s.script('deepseek', 'POST /chat/completions', streamed(reply(D2, { confirm: ['交期'] })));
  await page.selectOption('.ov-coach-pick', 'firm');
  await page.click('.ov-coach-update');
  await page.waitForFunction((d) => document.querySelector('.ov-ta').value === d, D2);

  assert.deepEqual(await versionNames(page), ['第 1 版', '第 2 版']);
  assert.equal(await value(page, '.ov-coach-versions'), '1');
  assert.equal(await text(page, '.ov-field > .ov-note'), '请确认：交期', 'the popup hears of the new version');
  assert.equal(await text(page, '.ov-coach-notice'), '');
  assert.equal(await page.isEnabled('.ov-coach-update'), true);

  const [, revision] = chats();
  const payload = JSON.parse(revision.messages[1].content);
  assert.equal(payload.draft, D1);
  assert.equal(payload.messages[0].text, '¿Precio del MCCB 100A? Tel [号码]');
  assert.ok(revision.messages[0].content.includes('坚持价格。用已有的品质、服务或交付依据说明价值，不虚构优势。'));
  await page.click('.ov-coach-questions > summary');
  assert.deepEqual(await page.$$eval('.ov-coach-list > div', (ds) => ds.map((d) => [d.textContent, d.className])), [
    ['○ 价格多少', 'ov-coach-q ov-pending'], ['✓ 有现货吗 · MCCB 100A 有现货', 'ov-coach-q'],
  ]);
  await page.shot('reply-coach-second-version');

  await page.selectOption('.ov-coach-versions', '0');
  assert.equal(await value(page, '.ov-ta'), D1);
  assert.equal(await text(page, '.ov-field > .ov-note'), '请确认：单价');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});

test('an edit while a revision runs is kept; the new draft is added as a version', async () => {
  const page = await openReply();
  s.script('deepseek', 'POST /chat/completions', streamed(reply(D2), { delayMs: 1500 }));
  await page.click('.ov-coach-update');
  assert.equal(await page.isEnabled('.ov-coach-update'), false);
  assert.equal(await text(page, '.ov-coach-notice'), 'DeepSeek 正在起草回复…');
  const edited = D1.replace('【待确认：单价】', '每个 12 美元');
  await page.fill('.ov-ta', edited);
  // The edit repaints the questions of the current version.
  assert.equal(await text(page, '.ov-coach-questions > summary'), '客户问题 2 项，待核对 1 项');

  await page.waitForSelector('.ov-coach-versions', { state: 'visible' });
  assert.equal(await value(page, '.ov-ta'), edited);
  assert.equal(await value(page, '.ov-coach-versions'), '0');
  assert.equal(await text(page, '.ov-coach-notice'), '新草稿已保留，可切换版本查看');
  assert.equal(await page.isEnabled('.ov-coach-update'), true);
  assert.equal(JSON.parse(chats()[1].messages[1].content).draft, D1, 'the text as it was when the update was pressed');

  await page.selectOption('.ov-coach-versions', '1');
  assert.equal(await value(page, '.ov-ta'), D2);
  await page.selectOption('.ov-coach-versions', '0');
  assert.equal(await value(page, '.ov-ta'), edited, 'the edit lives on in its version');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});

test('what is not sent: an over-long draft, a synthetic click, a failed request, a missing key', async () => {
  const page = await openReply();
  // The first request's count is saved 1.5 s after it was counted.
  const savedUsage = () => ((window.__ovFake.store.qzebUsage || {}).deepseek || 0);
  await page.waitForFunction(savedUsage, null, { timeout: 15000 });
  const counted = await page.evaluate(savedUsage);
  assert.ok(counted > 0);

  await page.fill('.ov-ta', 'a'.repeat(3001));
  await page.click('.ov-coach-update');
  assert.equal(await text(page, '.ov-coach-notice'), '请将草稿缩短到 3000 字内');

  await page.fill('.ov-ta', 'a'.repeat(3000));
  // A press that starts a revision disables the button at once; a synthetic click leaves it.
  const synthetic = await page.evaluate(() => {
    const b = document.querySelector('.ov-coach-update');
    b.click();
    return { disabled: b.disabled, notice: document.querySelector('.ov-coach-notice').textContent };
  });
  assert.deepEqual(synthetic, { disabled: false, notice: '请将草稿缩短到 3000 字内' }, 'the synthetic click started nothing');
  assert.equal(chats().length, 1, 'neither the long draft nor the synthetic click was sent');

  // A failed revision leaves the versions and the text alone.
  s.script('deepseek', 'POST /chat/completions', { status: 401, json: { error: { message: 'bad key' } } });
  await page.click('.ov-coach-update');
  await page.waitForFunction(() => document.querySelector('.ov-coach-notice').textContent === 'DeepSeek API Key 无效');
  assert.equal(await value(page, '.ov-ta'), 'a'.repeat(3000));
  assert.equal(await page.isVisible('.ov-coach-versions'), false);
  assert.equal(chats().length, 2);

  // The failed request was counted before it was sent; wait until that count is saved.
  await page.waitForFunction((c) => ((window.__ovFake.store.qzebUsage || {}).deepseek || 0) > c, counted,
    { timeout: 15000 });
  // The popup reads the settings again on the change notice; the next store read after the
  // change is that reload.
  await page.evaluate(() => ovInvoke('store_set', { patch: { deepseekKey: ' ' } }));
  await page.waitForFunction(() => {
    const cmds = window.__ovFake.calls.map((c) => c.cmd);
    return cmds.lastIndexOf('store_get') > cmds.lastIndexOf('store_set');
  });
  await page.click('.ov-coach-update');
  await page.waitForFunction(() => /请先在设置里填写 DeepSeek API Key/.test(document.querySelector('.ov-coach-notice').textContent));
  // Counts wait in the page for their save; none is waiting, so nothing was counted.
  assert.deepEqual(await page.evaluate(() => ({ pending: ovUsagePending, timer: ovUsageTimer })), { pending: {}, timer: null },
    'nothing counted');
  assert.equal(chats().length, 2, 'nothing sent');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});
