'use strict';
// The settings window in chromium under the page security policy, with real keyboard and focus:
// the remembered page across a reload and the fragment that beats it, a typed edit stored when
// the field loses the focus, and the hotkey recorder fed by real key presses.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./support/harness');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const ANSWERS = {
  app_info: { version: '0.3.0', os: 'linux' },
  autostart_status: { enabled: true, managed: false },
  hotkey_status: { keys: { summon: 'Ctrl+Alt+Q', input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P' }, failed: [], defaults: {} },
  hotkeys_suspend: null,
  hotkey_try: true,
};

async function openSettings(hash = '') {
  const page = await openPage(browser, `settings.html${hash}`, {
    store: { uiLang: 'zh' }, answers: ANSWERS, viewport: { width: 900, height: 640 },
    before: (p) => p.route('**/favicon.ico', (r) => r.fulfill({ status: 204, body: '' })),
  });
  await page.waitForFunction(() => window.ovSettings && window.__ovFake.calls.some((c) => c.cmd === 'hotkey_status'));
  await page.evaluate(() => window.ovSettings.ready);
  return page;
}

const shown = (page) => page.evaluate(() => document.querySelector('.pg.on').id);
const stored = (page, key) => page.evaluate((k) => window.__ovFake.store[k], key);

test('remembered page, fragment, and a typed edit stored on blur', async () => {
  const page = await openSettings();
  assert.equal(await shown(page), 'page-engines');
  await page.click('.nav[data-page="glossary"]');
  await page.reload();
  await page.waitForFunction(() => window.ovSettings);
  await page.evaluate(() => window.ovSettings.ready);
  assert.equal(await shown(page), 'page-glossary');
  // A hash change alone keeps the document; the reload starts the window again with it.
  await page.goto(page.origin + '/settings.html#company');
  await page.reload();
  await page.waitForFunction(() => window.ovSettings);
  await page.evaluate(() => window.ovSettings.ready);
  assert.equal(await shown(page), 'page-company');

  await page.fill('#industry', '出口断路器');
  await page.click('#page-company h1');
  await page.waitForFunction(() => window.__ovFake.store.industry === '出口断路器');
  assert.equal(await page.evaluate(() => document.getElementById('dotCompany').hidden), true);
  assert.deepEqual(await page.problems(), []);
  await page.shot('settings-company');
  await page.context().close();
});

test('the hotkey recorder with real key presses', async () => {
  const page = await openSettings('#keys');
  const cap = '.keycap[data-hk="summon"]';
  await page.click(cap);
  await page.keyboard.down('Control');
  await page.keyboard.down('Alt');
  assert.equal(await page.textContent(cap), 'Ctrl+Alt+');
  await page.keyboard.up('Alt');
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate((s) => document.querySelector(s).classList.contains('rec'), cap), true);

  await page.keyboard.press('Meta+F5');
  await page.waitForFunction(() => /Win \+ 字母/.test(document.getElementById('hotkeyMsg').textContent));
  await page.keyboard.press('Alt+F4');
  await page.waitForFunction(() => document.getElementById('hotkeyMsg').textContent === 'Alt+F4 会关掉窗口，请换一个');
  await page.keyboard.press('Control+Shift+K');
  await page.waitForFunction(() => /请再加上 Alt/.test(document.getElementById('hotkeyMsg').textContent));
  assert.equal(await stored(page, 'hotkeys'), undefined);

  await page.keyboard.press('Control+Alt+KeyE');
  await page.waitForFunction(() => window.__ovFake.store.hotkeys);
  assert.deepEqual(await stored(page, 'hotkeys'), { input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P', summon: 'Ctrl+Alt+E' });
  assert.equal(await page.textContent('#hotkeyMsg'), '✓ 已改成 Ctrl+Alt+E');
  const suspends = await page.evaluate(() => window.__ovFake.calls.filter((c) => c.cmd === 'hotkeys_suspend').map((c) => c.args.on));
  assert.deepEqual(suspends, [true, false]);
  assert.deepEqual(await page.problems(), []);
  await page.shot('settings-keys');
  await page.context().close();
});
