'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const BRIDGE = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js'];

function bridge(options = {}) {
  return loadScripts(BRIDGE, Object.assign({ clock: true }, options));
}

test('OV_STORE sends the argument shapes of the store commands', async () => {
  const page = bridge({ store: { apiKey: 'k1', uiLang: 'en', hotkeys: {} } });
  const all = await page.eval('OV_STORE.get()');
  assert.deepEqual(Object.keys(all), ['apiKey', 'hotkeys', 'uiLang']);
  await page.eval('OV_STORE.get({ apiKey: "", formality: "default" })');
  assert.equal(await page.eval('OV_STORE.set({ formality: "prefer_less" })'), null);
  await page.eval('OV_STORE.remove("apiKey")');
  const keys = ['uiLang', 'uiLang'];
  page.window.keys = keys;
  await page.eval('OV_STORE.remove(keys)');
  assert.deepEqual(page.ot.calls.map((c) => [c.cmd, c.args]), [
    ['store_get', { defaults: null }],
    ['store_get', { defaults: { apiKey: '', formality: 'default' } }],
    ['store_set', { patch: { formality: 'prefer_less' } }],
    ['store_remove', { keys: ['apiKey'] }],
    ['store_remove', { keys: ['uiLang', 'uiLang'] }],
  ]);
  assert.deepEqual(page.store, { hotkeys: {}, formality: 'prefer_less' });
  page.close();
});

test('OV_OVERRIDE is laid over every read, also over keys the read did not name', async () => {
  const page = bridge({ store: { apiKey: 'k1', formality: 'default' } });
  page.eval('OV_OVERRIDE = { formality: "prefer_more" }');
  const got = await page.eval('OV_STORE.get({ apiKey: "" })');
  assert.deepEqual(JSON.parse(JSON.stringify(got)), { apiKey: 'k1', formality: 'prefer_more' });
  page.eval('OV_OVERRIDE = null');
  const plain = await page.eval('OV_STORE.get({ apiKey: "" })');
  assert.deepEqual(JSON.parse(JSON.stringify(plain)), { apiKey: 'k1' });
  page.close();
});

test('a rejected command rejects ovInvoke and the store call with its error value', async () => {
  const page = bridge({ invoke: { replace_selection: () => { throw 'window'; }, store_set: () => { throw 'disk'; } } });
  await assert.rejects(page.eval('ovInvoke("replace_selection", { text: "x" })'), (e) => e === 'window');
  await assert.rejects(page.eval('OV_STORE.set({ a: 1 })'), (e) => e === 'disk');
  await assert.rejects(page.eval('ovInvoke("no_such_command")'), /not found/);
  page.close();
});

test('ovListen hands the payload only and misses events sent before it listened', async () => {
  const page = bridge();
  page.ot.emit('store:changed', ['early']);
  page.eval('var got = []; ovListen("store:changed", function (keys) { got.push(keys); })');
  await page.settle();
  page.ot.emit('store:changed', ['uiLang', 'apiKey']);
  assert.deepEqual(page.json('got'), [['uiLang', 'apiKey']]);
  page.close();
});

test('ovLoadSettings reads every default, the desktop ones winning, and applies uiLang', async () => {
  const page = bridge({ store: { uiLang: 'en', companyInfo: 'ACME' } });
  await page.eval('ovLoadSettings().then(function (s) { window.loaded = s; })');
  const loaded = page.json('loaded');
  const defaults = page.json('Object.keys(Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS)).sort()');
  assert.deepEqual(Object.keys(page.ot.callsOf('store_get')[0].defaults).sort(), defaults);
  assert.equal(defaults.length, 35);
  assert.equal(loaded.companyInfo, 'ACME');
  assert.equal(loaded.toolbarEnabled, true);
  assert.equal(loaded.blockApps.split('\n')[0], 'WindowsTerminal.exe');
  assert.equal(page.eval('OV_LANG'), 'en');
  assert.equal(page.document.documentElement.getAttribute('lang'), 'en');
  page.close();
});

test('ovHotkey falls back to the default for a missing, empty or unusable entry', () => {
  const page = bridge();
  const cases = [
    [{ hotkeys: { summon: '' } }, 'summon', 'Ctrl+Alt+Q'],
    [{}, 'summon', 'Ctrl+Alt+Q'],
    [null, 'input', 'Ctrl+Alt+T'],
    [{ hotkeys: null }, 'phrase', 'Ctrl+Alt+P'],
    [{ hotkeys: 'Ctrl+X' }, 'summon', 'Ctrl+Alt+Q'],
    [{ hotkeys: { summon: 5 } }, 'summon', 'Ctrl+Alt+Q'],
    [{ hotkeys: { summon: 'Ctrl+Shift+Y' } }, 'summon', 'Ctrl+Shift+Y'],
    [{ hotkeys: { input: 'Alt+I' } }, 'summon', 'Ctrl+Alt+Q'],
    [{ hotkeys: {} }, 'constructor', ''],
    [{ hotkeys: {} }, 'toString', ''],
  ];
  const ovHotkey = page.eval('ovHotkey');
  for (const [s, act, want] of cases) assert.equal(ovHotkey(s, act), want, JSON.stringify([s, act]));
  page.close();
});

test('ovHanRatio counts Han characters among the letters only', () => {
  const page = bridge();
  const ratio = page.eval('ovHanRatio');
  const cases = [
    ['123 456, 7.8!', 0],
    ['', 0],
    [undefined, 0],
    ['中文 翻译', 1],
    ['中文ab 12, 3!', 0.5],
    ['价格 $5 € ¥', 1],
    ['Hello', 0],
    ['日本語とかな', 0.5],
    ['\u{20000}a', 2 / 3], // a Han character outside the BMP counts as two code units
  ];
  for (const [text, want] of cases) assert.equal(ratio(text), want, JSON.stringify(text));
  page.close();
});

test('ovDesktopError rewrites only the no-key message, in the interface language', () => {
  const page = bridge();
  const noKey = '请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key';
  assert.equal(page.eval('ovDesktopError')(noKey), '请先打开 Orvanta 设置，填写至少一个翻译引擎的 API Key');
  assert.equal(page.eval('ovDesktopError')('网络错误'), '网络错误');
  page.eval('ovSetUiLang("en")');
  const enNoKey = page.eval(`tr(${JSON.stringify(noKey)})`);
  assert.equal(page.eval('ovDesktopError')(enNoKey), 'Open Orvanta settings and add at least one translation engine API key');
  page.close();
});

// A body that sends its first chunk and then stalls until the test ends.
function stalledBody(first) {
  return {
    async *[Symbol.asyncIterator]() {
      yield first;
      await new Promise(() => {});
    },
  };
}

test('OV_FETCH rejects with the time-out signal\'s reason, also while the body is read', async () => {
  const cases = [
    ['request', () => new Promise(() => {}), (res) => res],
    ['json()', () => ({ status: 200, body: stalledBody('{"a":') }), (res) => res.json()],
    ['text()', () => ({ status: 200, body: stalledBody('partial') }), (res) => res.text()],
  ];
  for (const [name, answer, read] of cases) {
    const page = bridge({ fetch: answer });
    const p = page.eval('OV_FETCH("https://api.example/x", { method: "POST", signal: AbortSignal.timeout(5000) })')
      .then(read);
    const outcome = p.then(() => 'resolved', (e) => e);
    await page.clock.tick(4999);
    await page.clock.tick(1);
    const err = await outcome;
    assert.equal(err && err.name, 'TimeoutError', name);
    page.close();
  }
});

test('OV_FETCH passes the shell\'s own error when nothing aborted, and a copy of init', async () => {
  const page = bridge({ fetch: (url) => { throw new Error(`refused: ${url}`); } });
  await assert.rejects(page.eval('OV_FETCH("http://api.deepl.example/v2")'), /refused: http:\/\/api\.deepl\.example\/v2/);

  page.eval('var init = { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" }');
  page.ot.requests.length = 0;
  await assert.rejects(page.eval('OV_FETCH("https://a.example/", init)'));
  const sent = page.ot.requests[0].init;
  assert.deepEqual([sent.method, sent.body, sent.headers['Content-Type']], ['POST', '{}', 'application/json']);
  assert.notEqual(sent, page.eval('init'));
  page.close();
});

test('OV_FETCH resolves HTTP error statuses and reports a user abort with its reason', async () => {
  const page = bridge({
    fetch: (url) => (url.endsWith('/429') ? { status: 429, body: { message: 'slow down' } } : new Promise(() => {})),
  });
  const res = await page.eval('OV_FETCH("https://a.example/429")');
  assert.equal(res.status, 429);
  assert.deepEqual(await res.json(), { message: 'slow down' });

  page.eval('var ctl = new AbortController(); var pending = OV_FETCH("https://a.example/slow", { signal: ctl.signal }); pending.catch(function () {});');
  page.eval('ctl.abort()');
  await assert.rejects(page.eval('pending'), (e) => e.name === 'AbortError');
  page.close();
});
