'use strict';
// The settings window end to end as a new user meets it: an empty profile opens the window on
// the engines page; a DeepL key typed there and "保存并测试" reach the DeepL stand-in, the
// key lands in settings.json protected, never in clear, and the next translation in another
// application uses it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startRoad, waitFor, xdo, run, geometry, DEADLINE } = require('./e2e-support/session');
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
    .catch(() => false), { timeout: DEADLINE, what: 'the settings window in Chinese' });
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
  }, { timeout: DEADLINE, what: 'the connection test' });
  assert.match(status, /^✓ 连接成功/);
  assert.equal(await settings('return document.getElementById("statusDeepl").className'), 'status ok');
  await app.screenshot('settings-engines-tested');

  const file = path.join(profileFolder(app.dirs, PROFILE), 'settings.json');
  const text = await waitFor(() => {
    const raw = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    return raw.includes('"apiKey"') ? raw : null;
  }, { timeout: DEADLINE, what: 'the key in settings.json' });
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

// The settings window in Chinese, started and reloaded after the road's own store write.
async function openedSettings(app) {
  await app.waitForPages(['settings']);
  await waitFor(() => app.eval('settings', 'return typeof ovSettings === "object" && document.getElementById("uiLang").value === "zh"')
    .catch(() => false), { timeout: DEADLINE, what: 'the settings window in Chinese' });
  await app.eval('settings', 'await ovSettings.ready; return true;');
}

// Whether the program holds `combo` now: the probe takes a combination only when nobody has it.
async function held(app, combo) {
  return (await app.invoke('toolbar', 'hotkey_try', { text: combo })) === false;
}

async function raiseSettings(app) {
  await app.windowOp('settings', 'show_focused');
  await waitFor(async () => (await app.window('settings'))?.focused, { timeout: DEADLINE, what: 'the focused settings window' });
}

// A press with the real pointer on an element of the settings window. The window has a frame,
// so the page is placed from the client area the X server reports, not the frame's origin.
async function pressInSettings(app, selector) {
  const title = (await app.window('settings')).title;
  const win = await waitFor(async () => (await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { allowFail: true })).split('\n').filter(Boolean)[0],
    { timeout: DEADLINE, what: 'the settings window on the X server' });
  const g = await geometry(win);
  const r = await app.eval('settings', `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, dpr: devicePixelRatio || 1 };`);
  await xdo('mousemove', '--sync', Math.round(g.x + r.x * r.dpr), Math.round(g.y + r.y * r.dpr));
  await xdo('click', '1');
}

// A press on a key cap with the real pointer starts its recording; the program lets the
// hotkeys go meanwhile, so the keys reach the window.
async function startRecording(app, action, current) {
  await raiseSettings(app);
  await pressInSettings(app, `.keycap[data-hk="${action}"]`);
  await waitFor(() => app.eval('settings', `return document.querySelector('.keycap[data-hk="${action}"]').classList.contains("rec")`),
    { timeout: DEADLINE, what: `the ${action} key cap recording` });
  await waitFor(async () => !(await held(app, current)), { timeout: DEADLINE, what: `${current} let go while recording` });
}

test('a hotkey recorded in the settings window works at once; closing the window while recording keeps the hotkeys', { timeout: 180000 }, async (t) => {
  const road = await startRoad(t, { profile: 'e2e-settings-hotkeys', args: [] });
  const { app } = road;
  await openedSettings(app);
  assert.equal(await held(app, 'Ctrl+Alt+Q'), true);

  const pad = await road.mousepad(DOCUMENT);
  await xdo('key', '--clearmodifiers', 'ctrl+Home', 'shift+ctrl+Right', 'shift+ctrl+Right');
  await pad.reachable((facts) => (facts.selection || []).join('').trim() === SELECTED, 'the keyboard selection in mousepad');

  // To the hotkey page and its recorder, with the real pointer and keyboard.
  await raiseSettings(app);
  await pressInSettings(app, '.nav[data-page="keys"]');
  await waitFor(() => app.eval('settings', 'return document.querySelector(".pg.on").id === "page-keys"'), { timeout: DEADLINE, what: 'the hotkey page' });
  await startRecording(app, 'summon', 'Ctrl+Alt+Q');
  await xdo('key', 'ctrl+alt+j');
  const msg = await waitFor(() => app.eval('settings', 'const m = document.getElementById("hotkeyMsg"); return m.hidden || m.textContent === "按 Esc 取消" ? null : m.textContent'),
    { timeout: DEADLINE, what: 'the recorder\'s answer' });
  assert.equal(msg, '✓ 已改成 Ctrl+Alt+J');
  assert.equal(await app.eval('settings', 'return document.querySelector(\'.keycap[data-hk="summon"]\').textContent'), 'Ctrl+Alt+J');
  const status = await waitFor(async () => {
    const s = await app.invoke('toolbar', 'hotkey_status', {});
    return s.keys.summon === 'Ctrl+Alt+J' ? s : null;
  }, { timeout: DEADLINE, what: 'the new summon hotkey stored' });
  assert.deepEqual(status.failed, []);
  await waitFor(() => held(app, 'Ctrl+Alt+J'), { timeout: DEADLINE, what: 'Ctrl+Alt+J taken by the program' });
  assert.equal(await held(app, 'Ctrl+Alt+Q'), false, 'the old summon hotkey is let go');

  // Used at once, in the other application: the toolbar comes for its selection.
  await pad.activate();
  await pad.reachable((facts) => (facts.selection || []).join('').trim() === SELECTED, 'mousepad\'s selection, focused again');
  assert.equal((await road.window('toolbar')).visible, false);
  await xdo('key', '--clearmodifiers', 'ctrl+alt+j');
  await road.waitShown('toolbar');
  await road.screenshot('settings-summon-recorded');

  // The window closed by the window manager in the middle of a recording: the hotkeys come back.
  await startRecording(app, 'phrase', 'Ctrl+Alt+P');
  await xdo('key', 'ctrl');
  await waitFor(() => app.eval('settings', 'return document.querySelector(\'.keycap[data-hk="phrase"]\').textContent === "Ctrl+"'),
    { timeout: DEADLINE, what: 'the recorder to see Ctrl' });
  await app.windowOp('settings', 'close');
  await waitFor(async () => !(await app.window('settings')), { timeout: DEADLINE, what: 'the settings window to close' });
  await waitFor(() => held(app, 'Ctrl+Alt+P'), { timeout: DEADLINE, what: 'the hotkeys taken again after the close' });
  assert.equal(await held(app, 'Ctrl+Alt+J'), true);
  assert.deepEqual((await app.invoke('toolbar', 'hotkey_status', {})).keys, { summon: 'Ctrl+Alt+J', input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P' });

  await pad.activate();
  await pad.reachable((facts) => facts.value === 1, 'mousepad\'s text focused again');
  await xdo('key', '--clearmodifiers', 'ctrl+alt+p');
  await road.waitShown('phrases');
});
