'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const MODEL = ['shared/i18n.js', 'shared/common.js'];

function model(options) {
  return loadScripts(MODEL, options);
}

test('the default settings keep their order and the sample phrases parse into ten phrases', () => {
  const page = model();
  assert.deepEqual(page.json('Object.keys(QZEB_DEFAULTS)'), [
    'apiKey', 'deepseekKey', 'deepseekModel', 'qwenKey', 'qwenModel', 'qwenRegion', 'enabled',
    'autoIncoming', 'translateOwn', 'incomingEngine', 'outgoingEngine', 'incomingTarget',
    'outgoingTarget', 'formality', 'useContext', 'glossary', 'industry', 'companyInfo',
    'autoChatLang', 'backTranslate', 'numCheck', 'localTime', 'updateCheck', 'uiLang',
    'phraseTrigger', 'phrases']);
  const phrases = page.json('ovParsePhrases(QZEB_DEFAULTS.phrases)');
  assert.deepEqual(phrases.map((p) => p.key), ['问候', '需求', '报价', '交期', '付款', '样品', '认证', '目录', '跟进', '感谢']);
  assert.equal(phrases[3].text, '常规型号有现货，3–5 天可以发货；定制产品交期约 15–20 天。');
  const langs = page.json('QZEB_LANGS');
  assert.equal(langs.length, 29);
  assert.deepEqual(langs[0], ['ZH-HANS', '简体中文', 'Simplified Chinese', true]);
  assert.deepEqual(langs[28], ['FIL', '菲律宾语', 'Filipino (Tagalog)', false]);
  assert.deepEqual(langs.filter((l) => !l[3]).map((l) => l[0]), ['BN', 'KK', 'UZ', 'HI', 'UR', 'FA', 'VI', 'TH', 'MS', 'FIL']);
  page.close();
});

test('model names and the user\'s own language', () => {
  const page = model();
  const ds = page.eval('qzebDsModel');
  const qw = page.eval('qzebQwenModel');
  for (const [m, want] of [['deepseek-reasoner', 'deepseek-flash'], ['deepseek-chat', 'deepseek-flash'],
    ['  deepseek-v4-pro ', 'deepseek-v4-pro'], ['', 'deepseek-flash'], [undefined, 'deepseek-flash']]) {
    assert.equal(ds(m), want, String(m));
  }
  assert.equal(qw(' qwen-mt-plus '), 'qwen-mt-plus');
  assert.equal(qw(''), 'qwen-mt-flash');
  const base = page.eval('qzebMyBase');
  const mine = page.eval('qzebIsMine');
  assert.equal(base({}), 'ZH');
  assert.equal(base({ incomingTarget: 'fil' }), 'FIL');
  assert.equal(base({ incomingTarget: 'EN-GB' }), 'EN');
  assert.equal(mine('ZH-HANT', {}), true);
  assert.equal(mine('zh-hant', {}), true);
  assert.equal(mine('EN-US', {}), false);
  assert.equal(mine('', {}), false);
  assert.equal(page.eval('ovTodayStr(new Date(2026, 0, 5, 23, 59))'), '2026-01-05');
  const industry = page.eval('ovIndustry');
  assert.equal(industry({ industry: '  circuit breakers  ' }), 'circuit breakers');
  assert.equal(industry({ industry: 'x'.repeat(400) }).length, 300);
  assert.equal(industry({}), '');
  assert.equal(industry({ industry: null }), '');
  page.close();
});

test('ovMaskPhones masks runs of nine or more digits and keeps shorter ones', () => {
  const page = model();
  const mask = page.eval('ovMaskPhones');
  const cases = [
    ['call +86 138 0013 8000 now', 'call [号码] now'],
    ['date 2026-10-21 ok', 'date 2026-10-21 ok'],
    ['code 12345678', 'code 12345678'],
    ['tel 123456789', 'tel [号码]'],
    // A run starts at the "+" or the first digit, so an opening bracket before it stays.
    ['(021) 6543-2109 and +1 (555) 010-9999', '([号码] and [号码]'],
    ['line\n138\n0013\n8000', 'line\n[号码]'],
    ['qty 1000 pcs, price 25', 'qty 1000 pcs, price 25'],
    ['+ 13800138000', '+ [号码]'],
    ['13800138000-', '[号码]-'],
    ['', ''],
    [undefined, ''],
  ];
  for (const [text, want] of cases) assert.equal(mask(text), want, JSON.stringify(text));
  page.close();
});

test('ovGlossaryFor picks the rendering of the target language from multi-language lines', () => {
  const page = model();
  const gloss = page.eval('ovGlossaryFor');
  const plain = '断路器 = circuit breaker\n接触器 → contactor\n\n# note';
  const multi = '断路器 = en: circuit breaker | es: interruptor automático';
  const cases = [
    [plain, 'EN-US', plain],
    [plain, 'ZH-HANS', plain],
    [multi, 'EN-US', '断路器 = circuit breaker'],
    [multi, 'ES', '断路器 = interruptor automático'],
    [multi, 'FR', ''],
    [multi, 'ZH-HANS', 'circuit breaker = 断路器\ninterruptor automático = 断路器'],
    // Region tags drop their region; full-width bars and colons count; an untagged part serves
    // every language without its own.
    ['端子 -> EN-GB：terminal ｜ breaker', 'DE', '端子 = breaker'],
    ['端子 -> EN-GB：terminal ｜ breaker', 'EN-US', '端子 = terminal'],
    // Plain and non-glossary lines are kept as they are beside a multi-language one.
    ['# head\n外壳 = housing\n断路器\ten: MCB | de: LS-Schalter', 'DE', '# head\n外壳 = housing\n断路器 = LS-Schalter'],
    // A tag needs two or three letters; "Note" is an untagged rendering.
    ['型号 = Note: see sheet | ja: 型番', 'EN-US', '型号 = Note: see sheet'],
    // Empty parts are dropped; a single tagged part makes the line multi-language.
    ['交期 = ru: срок | ', 'RU', '交期 = срок'],
    ['交期 = ru: срок', 'EN', ''],
    ['', 'EN-US', ''],
  ];
  for (const [g, target, want] of cases) assert.equal(gloss(g, target), want, JSON.stringify([g, target]));
  page.close();
});

test('ovParsePhrases and ovMatchPhrases', () => {
  const page = model();
  const parsed = page.json(`ovParsePhrases(${JSON.stringify(
    '问候 | 您好\\n欢迎\nno bar here\n | empty key\nempty text |\n报价｜ 价格 | 含税 \n\n')})`);
  assert.deepEqual(parsed, [
    { key: '问候', text: '您好\n欢迎' },
    { key: '报价', text: '价格 | 含税' },
  ]);

  const all = [
    { key: 'Pay', text: 'bank transfer' },
    { key: 'Quote', text: 'see attached' },
    { key: 'Delay', text: 'sorry' },
    { key: 'Sample', text: 'we pay the quote' },
    { key: 'quota', text: 'x' },
  ];
  page.window.allPhrases = all;
  assert.deepEqual(page.json('ovMatchPhrases(allPhrases, "Q").map(function (p) { return p.key; })'), ['Quote', 'quota', 'Sample']);
  assert.deepEqual(page.json('ovMatchPhrases(allPhrases, "ay").map(function (p) { return p.key; })'), ['Pay', 'Delay', 'Sample']);
  assert.deepEqual(page.json('ovMatchPhrases(allPhrases, "zzz")'), []);
  const many = Array.from({ length: 60 }, (_, i) => ({ key: `k${i}`, text: `t${i}` }));
  page.window.many = many;
  assert.deepEqual(page.json('ovMatchPhrases(many, "")').map((p) => p.key), many.slice(0, 12).map((p) => p.key));
  assert.equal(page.json('ovMatchPhrases(many, "k", 50).length'), 50);
  page.close();
});

test('ovPhrasePrefs keeps recent and favourite keys and saves only keys', async () => {
  const page = model({ store: { ovPhrasePrefs: { recent: ['b', 'a'], favorites: ['c'] } } });
  // A bare store facade over the fake, as OV_STORE is.
  page.run('store facade', `var store = {
    get: function (d) { return OV_T.invoke("store_get", { defaults: d }); },
    set: function (p) { return OV_T.invoke("store_set", { patch: p }); }
  };
  var prefs = ovPhrasePrefs(store);`);
  await page.eval('prefs.ready');
  assert.deepEqual(page.json('[prefs.recent, prefs.favorites]'), [['b', 'a'], ['c']]);

  await page.eval('prefs.used("a")');
  assert.deepEqual(page.store.ovPhrasePrefs, { favorites: ['c'], recent: ['a', 'b'] });
  for (let i = 0; i < 16; i++) await page.eval(`prefs.used("k${i}")`);
  const recent = page.json('prefs.recent');
  assert.deepEqual(recent, Array.from({ length: 16 }, (_, i) => `k${15 - i}`));
  assert.deepEqual(page.store.ovPhrasePrefs.recent, recent);

  page.window.all = [{ key: 'c', text: 'C' }, { key: 'k15', text: 'K' }];
  page.eval('prefs.filter = "recent"');
  assert.deepEqual(page.json('prefs.list(all)'), [{ key: 'k15', text: 'K' }]);
  page.eval('prefs.filter = "star"');
  assert.deepEqual(page.json('prefs.list(all)'), [{ key: 'c', text: 'C' }]);
  page.eval('prefs.reset()');
  assert.deepEqual(page.json('prefs.list(all).length'), 2);
  page.close();
});

test('ovPhrasePrefs starts empty when the stored value is missing or malformed', async () => {
  for (const stored of [undefined, 'junk', { recent: 'a', favorites: [1, 'x'] }]) {
    const page = model({ store: stored === undefined ? {} : { ovPhrasePrefs: stored } });
    page.run('prefs', 'var prefs = ovPhrasePrefs({ get: function (d) { return OV_T.invoke("store_get", { defaults: d }); }, set: function () {} });');
    await page.eval('prefs.ready');
    assert.deepEqual(page.json('[prefs.recent, prefs.favorites]'), [[], stored && stored.favorites ? ['x'] : []]);
    page.close();
  }
  const failing = model();
  failing.run('prefs', 'var prefs = ovPhrasePrefs({ get: function () { return Promise.reject("boom"); }, set: function () { return Promise.reject("boom"); } });');
  await failing.eval('prefs.ready');
  await failing.eval('prefs.used("a")');
  assert.deepEqual(failing.json('prefs.recent'), ['a']);
  failing.close();
});

test('the filter and star buttons of ovPhrasePrefs', async () => {
  const page = model({ store: { ovPhrasePrefs: { recent: ['a'], favorites: [] } } });
  page.run('prefs', `var store = {
    get: function (d) { return OV_T.invoke("store_get", { defaults: d }); },
    set: function (p) { return OV_T.invoke("store_set", { patch: p }); }
  };
  var prefs = ovPhrasePrefs(store); var redraws = 0;
  function redraw() { redraws++; }`);
  await page.eval('prefs.ready');
  const doc = page.document;
  const host = doc.createElement('div');
  doc.body.appendChild(host);
  page.window.host = host;

  page.eval('prefs.tools(host, redraw)');
  const buttons = host.querySelectorAll('button');
  assert.deepEqual([...buttons].map((b) => b.textContent), ['最近使用']);
  const recent = buttons[0];
  assert.equal(recent.type, 'button');
  assert.equal(recent.className, 'ov-ph-action');
  assert.equal(recent.getAttribute('aria-label'), '最近使用');
  assert.equal(recent.getAttribute('aria-pressed'), 'false');

  // A press does not take the focus, a click does not reach the row behind it.
  const press = new page.window.MouseEvent('mousedown', { bubbles: true, cancelable: true });
  recent.dispatchEvent(press);
  assert.equal(press.defaultPrevented, true);
  let reachedRow = false;
  host.addEventListener('click', () => { reachedRow = true; });
  recent.click();
  assert.equal(reachedRow, false);
  assert.equal(page.eval('prefs.filter'), 'recent');
  recent.click();
  assert.equal(page.eval('prefs.filter'), '');

  const star = page.eval('prefs.star({ key: "a", text: "A" }, redraw)');
  assert.equal(star.textContent, '☆');
  assert.equal(star.title, '收藏');
  star.click();
  await page.settle();
  assert.deepEqual(page.store.ovPhrasePrefs.favorites, ['a']);
  page.eval('prefs.filter = "star"');
  const unstar = page.eval('prefs.star({ key: "a", text: "A" }, redraw)');
  assert.equal(unstar.textContent, '★');
  assert.equal(unstar.title, '取消收藏');
  unstar.click();
  await page.settle();
  assert.deepEqual(page.store.ovPhrasePrefs.favorites, []);
  assert.equal(page.eval('prefs.filter'), '', 'the star filter ends with its last favourite');
  assert.equal(page.eval('redraws'), 4);
  page.close();
});

test('ovFillPhrase asks each field once and fills every place', async () => {
  const page = model();
  const doc = page.document;
  assert.equal(await page.eval('ovFillPhrase({ key: "k", text: "no fields" })'), 'no fields');

  const done = page.eval('ovFillPhrase({ key: "报价", text: "{{客户}}您好，{{客户}}的报价是 {{价格}}" })');
  const dlg = doc.getElementById('ov-phrase-vars');
  assert.ok(dlg && dlg.hasAttribute('open'));
  assert.equal(dlg.querySelector('.pv-title').textContent, '报价');
  const inputs = dlg.querySelectorAll('input');
  assert.deepEqual([...inputs].map((i) => [i.required, i.maxLength, i.getAttribute('autocomplete')]),
    [[true, 160, 'off'], [true, 160, 'off']]);
  assert.deepEqual([...dlg.querySelectorAll('label span')].map((s) => s.textContent), ['客户', '价格']);
  assert.equal(doc.activeElement, inputs[0]);

  inputs[0].value = ' ACME ';
  inputs[0].dispatchEvent(new page.window.Event('input', { bubbles: true }));
  assert.equal(dlg.querySelector('.pv-preview').textContent, 'ACME您好，ACME的报价是 {{价格}}');

  // A blank field keeps the dialog open and takes the focus.
  inputs[1].value = '   ';
  dlg.querySelector('button[type=submit]').click();
  assert.ok(doc.getElementById('ov-phrase-vars'));
  assert.equal(doc.activeElement, inputs[1]);

  inputs[1].value = '$5';
  dlg.querySelector('button[type=submit]').click();
  assert.equal(await done, 'ACME您好，ACME的报价是 $5');
  assert.equal(doc.getElementById('ov-phrase-vars'), null);
  page.close();
});

test('ovFillPhrase resolves to null when cancelled by button or Esc', async () => {
  const page = model();
  const doc = page.document;
  const byButton = page.eval('ovFillPhrase({ key: "k", text: "Hi {{name}}" })');
  doc.querySelector('#ov-phrase-vars button[type=button]').click();
  assert.equal(await byButton, null);
  assert.equal(doc.getElementById('ov-phrase-vars'), null);

  const byEsc = page.eval('ovFillPhrase({ key: "k", text: "Hi {{name}}" })');
  const input = doc.querySelector('#ov-phrase-vars input');
  input.value = 'typed';
  input.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  assert.equal(await byEsc, null);
  assert.equal(doc.getElementById('ov-phrase-vars'), null);
  page.close();
});

test('qzebBackRequest goes to DeepL only for the languages DeepL has', () => {
  const page = model();
  const s = { incomingTarget: 'ZH-HANS' };
  page.window.s = s;
  assert.deepEqual(page.json('qzebBackRequest("Hello", "EN-US", s)'),
    { type: 'translate', texts: ['Hello'], target: 'ZH-HANS', direction: 'incoming', engine: 'deepl', source: 'EN-US' });
  assert.equal(page.json('qzebBackRequest("สวัสดี", "TH", s).engine'), 'qwen');
  assert.equal(page.json('qzebBackRequest("x", "XX", s).engine'), 'qwen');
  page.close();
});

test('ovMergeSettings takes only shared keys of the right type and never blank keys', () => {
  const page = model();
  const merge = (json) => {
    page.window.backupText = json;
    return page.json('(function () { var r = ovMergeSettings(JSON.parse(backupText)); '
      + 'return { patch: Object.assign({}, r.patch), names: Object.keys(r.patch), settings: r.settings, keys: r.keys, '
      + 'proto: Object.getPrototypeOf(r.patch) === null }; })()');
  };
  const cases = [
    ['{"apiKey":"","glossary":"a = b","nosuch":1}', { glossary: 'a = b' }, false],
    ['{"apiKey":"dk","qwenKey":"  ","deepseekKey":0}', { apiKey: 'dk' }, true],
    ['{"apiKey":null,"deepseekKey":false,"qwenKey":["k"]}', {}, false],
    ['{"hotkeys":{"summon":"Ctrl+Q"},"blockApps":"","toolbarEnabled":false}', {}, false],
    ['{"enabled":"yes","backTranslate":false,"uiLang":5,"phrases":{"a":1},"industry":"tools"}',
      { backTranslate: false, industry: 'tools' }, false],
    ['{"__proto__":{"apiKey":"x"},"constructor":"y","toString":"z","hasOwnProperty":"w"}', {}, false],
    ['{"incomingTarget":null,"outgoingTarget":"DE"}', { outgoingTarget: 'DE' }, false],
  ];
  for (const [json, patch, keys] of cases) {
    const r = merge(json);
    assert.deepEqual(r.patch, patch, json);
    assert.equal(r.settings, Object.keys(patch).length, json);
    assert.equal(r.keys, keys, json);
    assert.equal(r.proto, true, json);
  }
  for (const bad of ['null', '[]', '[{"apiKey":"k"}]', '"text"', '7']) {
    assert.deepEqual(merge(bad), { patch: {}, names: [], settings: 0, keys: false, proto: true }, bad);
  }
  // The key value is taken as it is, not trimmed.
  assert.deepEqual(merge('{"apiKey":" k1 "}').patch, { apiKey: ' k1 ' });
  assert.equal(page.eval('({}).apiKey'), undefined, 'nothing leaked into Object.prototype');
  page.close();
});
