'use strict';
// The settings window end to end as a new user meets it: an empty profile opens the window on
// the engines page; a DeepL key typed there and "保存并测试" reach the DeepL stand-in, the
// key lands in settings.json protected, never in clear, and the next translation in another
// application uses it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startRoad, waitFor } = require('./e2e-support/session');
const { profileFolder } = require('./support/program');

const PROFILE = 'e2e-settings';
// Not the key the road stores by default, so the stand-in's log tells which one was used.
const KEY = 'typed-in-settings-7f3a:fx';
const DOCUMENT = Array(14).fill('Hello world from the customer, please send the price list.').join('\n') + '\n';
const SELECTED = 'Hello world';

test('a new user enters a DeepL key in the settings window', { timeout: 120000 }, async (t) => {
  // No key at start: the window opens by itself (no "--autostart").
  const road = await startRoad(t, { profile: PROFILE, args: [], settings: { apiKey: '', qwenKey: '', deepseekKey: '' } });
  const { app } = road;
  await app.waitForPages(['settings']);
  const settings = (script) => app.eval('settings', script);
  // The test's own store write sets uiLang "zh", which reloads the window that opened with "auto".
  await waitFor(() => settings('return typeof ovSettings === "object" && document.getElementById("uiLang").value === "zh"')
    .catch(() => false), { what: 'the settings window in Chinese' });
  await settings('await ovSettings.ready; return true;');
  assert.equal(await settings('return document.querySelector(".pg.on").id'), 'page-engines');
  assert.equal(await settings('return document.querySelector(".brand-line").textContent'), 'Linux 测试版');

  await settings(`const f = document.getElementById('apiKey');
    f.focus();
    f.value = ${JSON.stringify(KEY)};
    f.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('testDeepl').click();
    return true;`);
  const status = await waitFor(async () => {
    const s = await settings('return document.getElementById("statusDeepl").textContent');
    return /^[✓✗]/.test(s) ? s : null;
  }, { timeout: 30000, what: 'the connection test' });
  assert.match(status, /^✓ 连接成功/);
  assert.equal(await settings('return document.getElementById("statusDeepl").className'), 'status ok');
  await app.screenshot('settings-engines-tested');

  const file = path.join(profileFolder(app.dirs, PROFILE), 'settings.json');
  const text = await waitFor(() => {
    const raw = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    return raw.includes('"apiKey"') ? raw : null;
  }, { what: 'the key in settings.json' });
  assert.ok(!text.includes(KEY), 'the key is not stored in clear');
  assert.equal((await app.invoke('toolbar', 'store_get', { defaults: { apiKey: '' } })).apiKey, KEY);

  // The key typed in the window is the one the next translation sends.
  const pad = await road.mousepad(DOCUMENT);
  await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  await road.waitShown('toolbar');
  road.standins.reset();
  await road.pressButton('toolbar', '翻译');
  await road.popupText((text) => text.includes(`[ZH-HANS] ${SELECTED}`), 'the translation from the DeepL stand-in');
  const sent = road.standins.requests('deepl-free', '/v2/translate');
  assert.ok(sent.length >= 1, 'the translation went to the DeepL stand-in');
  for (const r of sent) assert.equal(r.authorization, `DeepL-Auth-Key ${KEY}`);
});

