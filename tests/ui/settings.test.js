'use strict';
// The settings window's frame and pages in the page's own load order: the remembered page and
// the fragment, search, the first-run card, the save rules (with pending typed saves flushed
// on blur and page hide), the store:changed rules, the engines page and the usage card, the
// start-at-login note and the hotkey recorder.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/loader');

const HOTKEYS = { keys: { summon: 'Ctrl+Alt+Q', input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P' }, failed: [], defaults: {} };

async function open(options = {}) {
  const invoke = Object.assign({
    app_info: { version: '0.3.0', os: 'linux' },
    autostart_status: { enabled: true, managed: false },
    hotkey_status: HOTKEYS,
    hotkeys_suspend: null,
    hotkey_try: true,
  }, options.invoke || {});
  const p = loadPage('settings', Object.assign({ label: 'settings' }, options, { invoke, store: Object.assign({ uiLang: 'zh' }, options.store) }));
  await p.eval('ovSettings.ready');
  await p.settle();
  p.$ = (id) => p.document.getElementById(id);
  p.type = (el, value) => {
    el.focus();
    el.value = value;
    el.dispatchEvent(new p.window.Event('input', { bubbles: true }));
  };
  p.change = (el) => el.dispatchEvent(new p.window.Event('change', { bubbles: true }));
  p.click = (el) => el.dispatchEvent(new p.window.MouseEvent('click', { bubbles: true }));
  p.shown = () => p.document.querySelector('.pg.on').id;
  p.reloaded = () => p.errors.some((e) => /navigation/i.test(String(e.message || e)));
  p.key = (init) => p.window.dispatchEvent(new p.window.KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, init)));
  return p;
}

async function until(what, fn, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 10));
  }
}

test('the page shown: engines at first, the fragment beats the remembered page, settings:page', async () => {
  let p = await open();
  assert.equal(p.shown(), 'page-engines');
  assert.equal(p.document.querySelectorAll('.nav.on').length, 1);
  p.close();

  p = await open({ hash: 'company', before: (pg) => pg.window.sessionStorage.setItem('ovPage', 'keys') });
  assert.equal(p.shown(), 'page-company');
  assert.equal(p.window.sessionStorage.getItem('ovPage'), 'company');
  p.ot.emit('settings:page', 'about');
  assert.equal(p.shown(), 'page-about');
  p.ot.emit('settings:page', 'nowhere');
  p.ot.emit('settings:page', '');
  assert.equal(p.shown(), 'page-about');
  p.click(p.document.querySelector('.nav[data-page="lang"]'));
  assert.equal(p.shown(), 'page-lang');
  p.close();

  p = await open({ before: (pg) => pg.window.sessionStorage.setItem('ovPage', 'keys') });
  assert.equal(p.shown(), 'page-keys');
  p.close();
});

test('search finds a word that stands only in a hint, hides the gaps, and says when nothing matches', async () => {
  const p = await open();
  const search = p.$('navSearch');
  const visible = () => [...p.document.querySelectorAll('.nav')].filter((n) => !n.hidden).map((n) => n.dataset.page);
  p.type(search, '术语干预'); // only in the Qwen-MT card's hint on the engines page
  assert.deepEqual(visible(), ['engines']);
  assert.equal(p.shown(), 'page-engines');
  p.type(search, '  幻灯片 '); // only in the toolbar page's hint
  assert.deepEqual(visible(), ['toolbar']);
  assert.equal(p.shown(), 'page-toolbar');
  assert.ok([...p.document.querySelectorAll('.nav-gap')].every((g) => g.hidden));
  p.type(search, 'zzqqxx');
  assert.deepEqual(visible(), []);
  assert.equal(p.$('noHit').hidden, false);
  assert.equal(p.shown(), 'page-toolbar');
  p.type(search, '');
  assert.equal(visible().length, 11);
  assert.ok([...p.document.querySelectorAll('.nav-gap')].every((g) => !g.hidden));
  assert.equal(p.$('noHit').hidden, true);
  assert.equal(p.shown(), 'page-toolbar');
  p.close();
});

test('first-run card and red dots', async () => {
  const rows = [
    [{}, { card: false, dotCompany: false, dotGlossary: false }],
    [{ setupHidden: true }, { card: true, dotCompany: false, dotGlossary: false }],
    [{ qwenKey: 'k', industry: '  ', companyInfo: 'x', glossary: 'a = b' }, { card: true, dotCompany: true, dotGlossary: true }],
    [{ deepseekKey: 'k', glossary: 'a = b' }, { card: false, dotCompany: false, dotGlossary: true }],
  ];
  for (const [store, want] of rows) {
    const p = await open({ store });
    assert.deepEqual({ card: p.$('setupCard').hidden, dotCompany: p.$('dotCompany').hidden, dotGlossary: p.$('dotGlossary').hidden }, want, JSON.stringify(store));
    p.close();
  }
  const p = await open();
  p.click(p.$('stepGlossary'));
  assert.equal(p.shown(), 'page-glossary');
  p.click(p.$('setupHide'));
  assert.equal(p.$('setupCard').hidden, true);
  assert.equal(p.store.setupHidden, true);
  p.close();
});

test('option lists: three engines, 29 languages with the AI mark, Linux wording', async () => {
  const p = await open();
  assert.deepEqual([...p.$('incomingEngine').options].map((o) => o.value), ['deepl', 'qwen', 'deepseek']);
  const langs = [...p.$('outgoingTarget').options];
  assert.equal(langs.length, 29);
  assert.equal(langs.find((o) => o.value === 'VI').textContent, '越南语（AI）');
  assert.equal(langs.find((o) => o.value === 'DE').textContent, '德语');
  assert.equal(p.$('outgoingTarget').value, 'EN-US');
  assert.equal(p.document.querySelector('.brand-line').textContent, 'Linux 测试版');
  assert.match(p.$('blockApps').placeholder, /gnome-terminal/);
  p.close();
});

test('typed texts save 600 ms after the last keystroke, at once on blur and on page hide', async () => {
  const p = await open();
  p.type(p.$('glossary'), 'a = b\n\n');
  assert.equal(p.store.glossary, undefined);
  await until('the timed save', () => p.store.glossary === 'a = b\n\n', 3000);

  p.type(p.$('blockApps'), 'Foo  \n\nbar');
  p.$('blockApps').blur();
  await p.settle();
  assert.equal(p.store.blockApps, 'Foo  \n\nbar');

  p.type(p.$('phrases'), 'hi | 你好');
  p.window.dispatchEvent(new p.window.Event('pagehide'));
  await p.settle();
  assert.equal(p.store.phrases, 'hi | 你好');
  p.close();
});

test('store:changed touches only the controls it names and leaves fields being edited alone', async () => {
  const p = await open({ store: { formality: 'default', incomingTarget: 'ZH-HANS' } });
  // Another window changes the formality while the user's own selection of the target is
  // not yet in the store (an unsaved local change of a control the notice does not name).
  p.$('incomingTarget').value = 'FR';
  p.ot.store.formality = 'prefer_more';
  p.ot.emit('store:changed', ['formality']);
  await until('formality redrawn', () => p.$('formality').value === 'prefer_more');
  assert.equal(p.$('incomingTarget').value, 'FR');

  // A pending typed save counts as editing: the tray's change of toolbarEnabled does not put
  // back the stored block list over the typed one.
  p.$('blockApps').value = 'typed.exe';
  p.$('blockApps').dispatchEvent(new p.window.Event('input', { bubbles: true }));
  assert.notEqual(p.document.activeElement, p.$('blockApps'));
  p.ot.store.toolbarEnabled = false;
  p.ot.store.blockApps = 'old.exe';
  p.ot.emit('store:changed', ['toolbarEnabled', 'blockApps']);
  await until('switch redrawn', () => p.$('toolbarEnabled').checked === false);
  assert.equal(p.$('blockApps').value, 'typed.exe');
  await until('typed list stored', () => p.store.blockApps === 'typed.exe', 3000);
  p.close();
});

test('uiLang changed elsewhere reloads the window unless its selector has the focus', async () => {
  let p = await open();
  p.$('uiLang').focus();
  p.ot.store.uiLang = 'en';
  p.ot.emit('store:changed', ['uiLang']);
  await p.settle(10);
  assert.equal(p.reloaded(), false);
  p.$('uiLang').blur();
  p.ot.emit('store:changed', ['uiLang']);
  await until('reload', () => p.reloaded());
  p.close();

  // A pending typed save is stored before the page reloads itself.
  p = await open();
  p.type(p.$('companyInfo'), 'ACME');
  p.$('uiLang').value = 'en';
  p.change(p.$('uiLang'));
  await until('reload', () => p.reloaded());
  assert.equal(p.store.companyInfo, 'ACME');
  assert.equal(p.store.uiLang, 'en');
  p.close();
});

test('engines: models, an empty key cleared without a request, and a failed test', async () => {
  let p = await open({ store: { deepseekModel: 'deepseek-chat', qwenModel: 'qwen-mt-plus', deepseekKey: 'sk-1' } });
  assert.equal(p.$('deepseekModel').value, 'deepseek-flash');
  assert.equal(p.$('qwenModel').value, 'qwen-mt-plus');
  assert.equal(p.$('statusDeepseek').textContent, '已填写（点“保存并测试”检查余额）');
  assert.equal(p.$('statusDeepl').textContent, '未填写');
  assert.equal(p.$('welcomeCard').hidden, true);
  p.$('deepseekKey').value = '';
  p.click(p.$('testDeepseek'));
  await until('cleared', () => p.$('statusDeepseek').textContent === '已清除 API Key');
  assert.equal(p.store.deepseekKey, '');
  assert.equal(p.store.deepseekModel, 'deepseek-flash');
  assert.equal(p.ot.requests.length, 0);
  p.close();

  p = await open({ store: { deepseekModel: 'my-own-model' }, fetch: () => ({ status: 403, body: { message: 'no' } }) });
  const first = p.$('deepseekModel').options[0];
  assert.equal(first.value, 'my-own-model');
  assert.equal(p.$('deepseekModel').value, 'my-own-model');
  assert.equal(p.$('welcomeCard').hidden, false);
  p.click(p.$('usageCheck'));
  assert.equal(p.$('usageCheck').disabled, true);
  p.$('apiKey').value = ' bad-key:fx ';
  p.click(p.$('testDeepl'));
  await until('welcome card hidden', () => p.$('welcomeCard').hidden);
  await until('connecting', () => /^正在连接 DeepL…$|^✗/.test(p.$('statusDeepl').textContent));
  await until('failure', () => p.$('statusDeepl').textContent.startsWith('✗ '));
  assert.ok(p.$('statusDeepl').classList.contains('err'));
  assert.ok(!p.$('statusDeepl').textContent.includes('bad-key'));
  assert.equal(p.store.apiKey, 'bad-key:fx');
  p.close();
});

test('usage card: a new month with last month stored, and a DeepL limit of 0', async () => {
  const month = (d) => d.toISOString().slice(0, 7);
  const now = new Date();
  const m = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
  const last = month(new Date(Date.UTC(now.getFullYear(), now.getMonth() - 1, 15)));
  const p = await open({
    store: { apiKey: 'k:fx', qzebUsage: { month: last, deepl: 1200, qwen: 30, deepseek: 4 } },
    fetch: (url) => (url.includes('usage') ? { body: { character_count: 10, character_limit: 0 } } : { status: 404 }),
  });
  const rows = () => [...p.$('usageList').children].map((r) => r.textContent);
  assert.equal(p.$('usageTitle').textContent, `本月用量（${m}）`);
  assert.match(rows()[0], /^DeepLDeepL0 字符$/);
  assert.match(rows()[1], /未填写 Key$/);
  assert.equal(rows()[3], `上月（${last}）合计1,234 字符`);
  p.click(p.$('usageCheck'));
  await until('query done', () => p.$('statusUsage').textContent === '' && p.ot.requests.length > 0);
  await p.settle();
  assert.match(rows()[0], /^DeepLDeepL0 字符$/);
  p.close();
});

test('start-at-login note', async () => {
  const rows = [
    [{ enabled: false, managed: false }, true, false],
    [{ enabled: false, managed: true }, true, true],
    [{ enabled: false, managed: true }, false, false],
    [{ enabled: true, managed: true }, true, false],
  ];
  for (const [st, on, failure] of rows) {
    const p = await open({ store: { autostart: on }, invoke: { autostart_status: st } });
    await until('note', () => p.$('autostartNote').textContent !== '');
    assert.equal(p.$('autostartNote').classList.contains('err'), failure, JSON.stringify([st, on]));
    assert.match(p.$('autostartNote').textContent, failure ? /把 Orvanta 关掉了/ : /不需要管理员权限/);
    assert.doesNotMatch(p.$('autostartNote').textContent, /Windows/);
    p.close();
  }
});

test('hotkeys from key events and the page rules', async () => {
  const p = await open();
  const from = (init) => p.json(`ovHotkeyFromEvent(${JSON.stringify(init)})`);
  const table = [
    [{ code: 'ControlLeft', key: 'Control', ctrlKey: true }, { combo: 'Ctrl+', done: false, bad: false }],
    [{ code: 'AltLeft', key: 'Alt', ctrlKey: true, altKey: true }, { combo: 'Ctrl+Alt+', done: false, bad: false }],
    [{ code: 'KeyK', key: 'K', ctrlKey: true, shiftKey: true }, { combo: 'Ctrl+Shift+K', done: true, bad: false }],
    [{ code: 'F5', key: 'F5', metaKey: true }, { combo: 'Win+F5', done: true, bad: false }],
    [{ code: 'Space', key: ' ', ctrlKey: true, altKey: true }, { combo: 'Ctrl+Alt+', done: false, bad: true }],
    [{ code: '', keyCode: 81, ctrlKey: true, altKey: true }, { combo: 'Ctrl+Alt+Q', done: true, bad: false }],
    [{ code: '', keyCode: 17, ctrlKey: true }, { combo: 'Ctrl+', done: false, bad: false }],
  ];
  for (const [init, want] of table) assert.deepEqual(from(init), want, JSON.stringify(init));

  const problem = (combo, others = []) => p.eval(`ovHotkeyProblem(${JSON.stringify(combo)}, ${JSON.stringify(others)}, 'linux')`);
  assert.equal(problem('Ctrl+Shift+K'), 'Ctrl + 字母常被软件自己用（例如 Ctrl+C 复制），请再加上 Alt');
  assert.equal(problem('Win+F5'), 'Win + 字母大多是桌面自己的快捷键，请再加上 Ctrl 或 Alt');
  assert.equal(problem('Alt+F4'), 'Alt+F4 会关掉窗口，请换一个');
  assert.equal(problem('Shift+K'), '要带上 Ctrl、Alt 或 Win，不然打字时会被截走');
  assert.equal(problem('Ctrl+Alt+'), '最后要按一个字母、数字或 F1–F12');
  assert.equal(problem('Ctrl+Alt+Q', ['ctrl+alt+q', 'Ctrl+Alt+T']), 'Ctrl+Alt+Q 已经用在另一个功能上了');
  assert.equal(problem('Ctrl+Alt+T', ['Ctrl+Alt+Q', 'Ctrl+Alt+P']), '');
  p.close();
});

test('the recorder suspends the hotkeys, refuses, tries and stores, and stops on losing the focus', async () => {
  let taken = false;
  const p = await open({ invoke: { hotkey_try: () => !taken } });
  const cap = p.document.querySelector('.keycap[data-hk="summon"]');
  p.click(cap);
  assert.ok(cap.classList.contains('rec'));
  assert.deepEqual(p.ot.callsOf('hotkeys_suspend').pop(), { on: true });
  assert.equal(p.$('hotkeyMsg').textContent, '按 Esc 取消');
  p.key({ code: 'ControlLeft', key: 'Control', ctrlKey: true });
  p.key({ code: 'AltLeft', key: 'Alt', ctrlKey: true, altKey: true });
  assert.equal(cap.textContent, 'Ctrl+Alt+');
  p.key({ code: 'KeyK', key: 'k', ctrlKey: true, shiftKey: true });
  await p.settle();
  assert.match(p.$('hotkeyMsg').textContent, /请再加上 Alt/);
  taken = true;
  p.key({ code: 'KeyW', key: 'w', ctrlKey: true, altKey: true });
  await until('taken', () => p.$('hotkeyMsg').textContent === 'Ctrl+Alt+W 被别的软件占用了，请换一个');
  assert.equal(p.store.hotkeys, undefined);
  taken = false;
  p.key({ code: 'KeyW', key: 'w', ctrlKey: true, altKey: true });
  await until('stored', () => p.store.hotkeys);
  assert.deepEqual(p.store.hotkeys, { input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P', summon: 'Ctrl+Alt+W' });
  assert.equal(p.$('hotkeyMsg').textContent, '✓ 已改成 Ctrl+Alt+W');
  assert.ok(!cap.classList.contains('rec'));
  assert.deepEqual(p.ot.callsOf('hotkeys_suspend').pop(), { on: false });

  // Losing the focus while recording resumes the hotkeys.
  p.click(p.document.querySelector('.keycap[data-hk="phrase"]'));
  p.window.dispatchEvent(new p.window.Event('blur'));
  assert.deepEqual(p.ot.callsOf('hotkeys_suspend').pop(), { on: false });

  // A failed hotkey is struck through on its cap and on the phrase page's label.
  p.ot.answer('hotkey_status', { keys: { summon: 'Ctrl+Alt+W', input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P' }, failed: ['Ctrl+Alt+P'] });
  p.ot.emit('hotkeys:changed');
  await until('busy', () => p.document.querySelector('.hk-label[data-hk="phrase"]').classList.contains('busy'));
  assert.ok(p.document.querySelector('.keycap[data-hk="phrase"]').classList.contains('busy'));
  assert.match(p.$('hotkeyWarn').textContent, /Ctrl\+Alt\+P 被别的软件占用了/);
  p.click(p.$('hotkeyReset'));
  await until('reset', () => p.$('hotkeyMsg').textContent === '✓ 已恢复默认快捷键');
  assert.deepEqual(p.store.hotkeys, { input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P', summon: 'Ctrl+Alt+Q' });
  p.close();
});

test('backup import: the file rules, importable keys, keys kept, same file twice, language reload', async () => {
  const p = await open({ store: { apiKey: 'mine:fx', hotkeys: { summon: 'Ctrl+Alt+W' } } });
  const pick = async (text, size) => {
    const file = new p.window.File([text], 'backup.json', { type: 'application/json' });
    if (size) Object.defineProperty(file, 'size', { value: size });
    await p.eval('ovSettings.importBackup')(file);
    return p.$('statusImport').textContent;
  };
  const refused = '✗ 这不是 Orvanta 的备份文件';
  const table = [
    ['{nope', '✗ 文件不是有效的备份（JSON 格式错误）'],
    ['{"app":"orvanta","settings":{}}', refused],
    ['{"app":"Orvanta","settings":null}', refused],
    ['{"app":"Orvanta","settings":[1]}', refused],
    ['null', refused],
  ];
  for (const [text, want] of table) assert.equal(await pick(text), want, text);
  assert.equal(await pick('{}', 6 * 1024 * 1024), '✗ 文件太大（超过 5 MB），不是 Orvanta 的备份文件');
  assert.equal(p.store.glossary, undefined);

  const backup = JSON.stringify({ app: 'Orvanta', chats: { a: 1 }, settings: { apiKey: '', qwenKey: 42, glossary: 'x = y', hotkeys: { summon: 'Alt+F4' }, blockApps: 'a.exe', formality: 'prefer_less' } });
  for (let i = 0; i < 2; i++) {
    assert.equal(await pick(backup), '✓ 已导入 2 项设置；备份里没有 API Key（导出时没勾选“备份中包含 API Key”），请在下面填写');
  }
  assert.equal(p.store.apiKey, 'mine:fx');
  assert.equal(p.store.qwenKey, undefined);
  assert.deepEqual(p.store.hotkeys, { summon: 'Ctrl+Alt+W' });
  assert.equal(p.store.blockApps, undefined);
  assert.equal(p.$('glossary').value, 'x = y');
  assert.equal(p.$('formality').value, 'prefer_less');

  // A language change: the message first, no reload on the import's own notice, one reload later.
  assert.equal(await pick(JSON.stringify({ app: 'Orvanta', settings: { uiLang: 'en', deepseekKey: 'sk-2' } })), '✓ Imported 2 settings (including API keys)');
  await p.settle(10);
  assert.equal(p.reloaded(), false);
  await until('reload after the message', () => p.reloaded(), 4000);
  p.close();
});

test('company and glossary assistants: chips, follow-up answers, picking and adding terms', async () => {
  const p = await open({ store: { outgoingTarget: 'PT-BR', companyInfo: 'We sell breakers', glossary: '断路器 = breaker\n\n  \n' } });
  const ticked = () => [...p.document.querySelectorAll('#glossLangs input')].filter((c) => c.checked).map((c) => c.value);
  assert.deepEqual(ticked(), ['EN', 'PT']);
  assert.equal(p.document.querySelectorAll('#glossLangs input').length, 14);
  assert.match(p.document.querySelector('#glossLangs label:nth-child(3)').textContent, /葡萄牙语/);

  // The company assistant keeps the non-empty parts of the answer and asks its questions.
  p.eval(`ovProfileAsk = async (text) => { globalThis.lastAsk = text; return { industry: '', company: 'Profile <b>x</b>', questions: ['MOQ?'] }; }`);
  p.click(p.$('aiFill'));
  assert.equal(p.$('statusAi').textContent, '先在上面写几句介绍，或者粘贴公司资料');
  p.$('aiIntro').value = 'we make breakers';
  p.click(p.$('aiFill'));
  await until('profile', () => p.$('statusAi').textContent.startsWith('✓'));
  assert.equal(p.store.companyInfo, 'Profile <b>x</b>');
  assert.equal(p.store.industry, undefined);
  assert.equal(p.$('aiQuestions').hidden, false);
  assert.equal(p.$('aiQList').textContent, 'MOQ?');
  p.click(p.$('aiMore'));
  assert.equal(p.$('statusAi').textContent, '先在框里写下回答');
  p.$('aiAnswer').value = ' 100 pcs ';
  p.click(p.$('aiMore'));
  await until('follow-up', () => p.eval('globalThis.lastAsk') === '对上次追问的回答：\n- MOQ?\n100 pcs');

  // Generate with only the profile filled, pick, add after the trailing blank lines.
  p.eval(`ovGlossaryAsk = async () => [{ zh: '离岸价', tr: { EN: 'FOB: Free On Board' } }, { zh: '塑壳断路器', tr: { EN: 'MCCB', PT: 'disjuntor' } }, { zh: '坏', tr: { EN: 'a | b' } }]`);
  p.click(p.$('aiGloss'));
  await until('generated', () => p.$('statusGloss').textContent.startsWith('✓ 生成了 3 个术语'));
  assert.equal(p.$('glossPick').hidden, false);
  p.click(p.$('glossAll'));
  assert.ok([...p.document.querySelectorAll('#glossList input')].every((c) => !c.checked));
  p.click(p.$('glossAll'));
  p.click(p.$('glossAdd'));
  assert.equal(p.$('statusGloss').textContent, '✓ 已加入 2 个术语');
  await until('stored', () => p.store.glossary && p.store.glossary.includes('MCCB'));
  assert.equal(p.store.glossary, '断路器 = breaker\n离岸价 = en: FOB: Free On Board\n塑壳断路器 = en: MCCB | pt: disjuntor');
  const back = p.json(`ovParseGlossaryLine('离岸价 = en: FOB: Free On Board').parts`);
  assert.deepEqual(back, [{ tag: 'en', value: 'FOB: Free On Board' }]);
  p.close();
});

test('a save the program refuses is told in the interface language, the control keeps its value', async () => {
  const refusals = [
    ['not saved: the settings file could not be written (disk full or no permission); the change holds until Orvanta quits and is written at the next save that succeeds', /^没有保存：设置文件写不进去/],
    ['not saved: the keyring is locked or unavailable, so the key cannot be stored protected; it works until Orvanta quits and the settings file keeps the key it held', /^没有保存：钥匙环锁着或不可用/],
  ];
  for (const [answer, shown] of refusals) {
    const p = await open({ invoke: { store_set: () => { throw answer; } } });
    p.$('numCheck').checked = !p.$('numCheck').checked;
    p.change(p.$('numCheck'));
    await until('the toast', () => {
      const t = p.document.getElementById('ov-toast');
      return t && shown.test(t.textContent.replace(/^!/, ''));
    });
    p.type(p.$('apiKey'), 'key:fx');
    p.click(p.$('testDeepl'));
    await until('the key status', () => /^✗ 没有保存：/.test(p.$('statusDeepl').textContent));
    assert.equal(p.$('apiKey').value, 'key:fx');
    p.close();
  }
});
