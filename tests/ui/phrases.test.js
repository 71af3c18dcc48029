'use strict';
// The phrase picker page: opening, filtering and keys, the pick with translation, number check
// confirmation and insertion, its error texts and the blur rule.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/loader');
const { waitFor } = require('./support/wait');

const PHRASES = '问候 | 您好！\n报价 | 单价 5 美元，{{数量}} 件起订\n交期 | 15 天发货\n付款 | 30% 预付';

async function openPicker({ store = {}, invoke = {}, clock = false } = {}) {
  const page = loadPage('phrases', {
    store: Object.assign({ uiLang: 'zh', apiKey: 'k', phrases: PHRASES }, store),
    invoke: Object.assign({ phrase_insert: null, phrase_cancel: null }, invoke),
    clock,
  });
  const ready = () => page.ot.listenerCount('phrases:open') === 1;
  if (clock) { for (let i = 0; i < 50 && !ready(); i++) await page.settle(); } else await waitFor(ready, 'listeners');
  assert.ok(ready());
  page.requests = [];
  page.window.translate = (msg) => {
    page.requests.push(JSON.parse(JSON.stringify(msg)));
    return Promise.resolve({ results: [{ text: `${msg.target}:${msg.texts[0]}`, detected: '' }], engine: 'qwen', note: '' });
  };
  page.numChecks = [];
  page.window.ovNumCheck = (src, out, opts) => { page.numChecks.push([src, out, opts.lang]); return { bad: [], warn: [], ok: [], n: 0 }; };
  return page;
}

const $ = (page, id) => page.document.getElementById(id);
const rows = (page) => Array.from($(page, 'list').querySelectorAll('.qzeb-ph-item'));
const keysShown = (page) => rows(page).map((r) => r.querySelector('.ph-key').textContent);
const activeKey = (page) => { const r = $(page, 'list').querySelector('.qzeb-active'); return r && r.querySelector('.ph-key').textContent; };

async function open(page, payload = { lang: 'DE', app: 'WeChat.exe' }) {
  page.ot.emit('phrases:open', payload);
  await page.settle(10);
}

async function key(page, k, extra = {}) {
  const ev = new page.window.KeyboardEvent('keydown', Object.assign({ key: k, bubbles: true, cancelable: true }, extra));
  $(page, 'q').dispatchEvent(ev);
  await page.settle(10);
}

async function type(page, text) {
  $(page, 'q').value = text;
  $(page, 'q').dispatchEvent(new page.window.Event('input', { bubbles: true }));
  await page.settle();
}

test('open: lists the phrases, selects the language and resets search and highlight', async () => {
  const page = await openPicker();
  assert.equal($(page, 'lang').options.length, 29);
  assert.equal($(page, 'lang').options[27].textContent, '马来语（AI）');
  await open(page);
  assert.deepEqual(keysShown(page), ['问候', '报价', '交期', '付款']);
  assert.equal(activeKey(page), '问候');
  assert.equal($(page, 'lang').value, 'DE');
  assert.equal($(page, 'msg').hidden, true);
  await type(page, '交');
  await key(page, 'ArrowDown');
  await open(page, { lang: 'NOPE', app: '' });
  assert.equal($(page, 'q').value, '');
  assert.equal($(page, 'lang').value, 'EN-US', 'an unknown code selects outgoingTarget');
  assert.equal(activeKey(page), '问候');
  page.close();
});

test('an unknown language and an unknown outgoingTarget fall back to the default target', async () => {
  const cases = [
    { outgoingTarget: 'FR', lang: 'NOPE', selected: 'FR' },
    { outgoingTarget: 'XX', lang: 'NOPE', selected: 'EN-US' },
    { outgoingTarget: '', lang: '', selected: 'EN-US' },
    { outgoingTarget: 'XX', lang: 'JA', selected: 'JA' },
  ];
  for (const c of cases) {
    const page = await openPicker({ store: { outgoingTarget: c.outgoingTarget } });
    await open(page, { lang: c.lang, app: '' });
    assert.equal($(page, 'lang').value, c.selected, JSON.stringify(c));
    await key(page, 'Enter');
    assert.equal(page.requests[0].target, c.selected, 'translated into the selected language');
    assert.deepEqual(page.ot.callsOf('phrase_insert'), [{ text: `${c.selected}:您好！` }]);
    page.close();
  }
});

test('search ranks key prefix, key, then text matches; no match and no phrases have their messages', async () => {
  const page = await openPicker({ store: { phrases: 'A报价 | x\n报价单 | y\n其他 | 请看报价\n无关 | z' } });
  await open(page);
  await type(page, '报价');
  assert.deepEqual(keysShown(page), ['报价单', 'A报价', '其他']);
  await type(page, 'zzz');
  assert.deepEqual(keysShown(page), []);
  assert.equal($(page, 'msg').textContent, '没有找到匹配的话术');
  assert.equal($(page, 'msg').hidden, false);
  page.close();
});

test('with no phrases at all the picker says so and Enter does nothing', async () => {
  const page = await openPicker({ store: { phrases: '' } });
  await open(page);
  assert.equal($(page, 'msg').textContent, '还没有快捷话术，请在设置 → 快捷话术里添加');
  await key(page, 'Enter');
  await key(page, 'ArrowUp');
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), []);
  page.close();
});

test('arrow keys move the highlight and wrap at both ends', async () => {
  const page = await openPicker();
  await open(page);
  const steps = [['ArrowUp', '付款'], ['ArrowDown', '问候'], ['ArrowDown', '报价'], ['ArrowUp', '问候']];
  for (const [k, expected] of steps) {
    await key(page, k);
    assert.equal(activeKey(page), expected, k);
  }
  // Pointing moves the highlight without rebuilding the list.
  const third = rows(page)[2];
  third.dispatchEvent(new page.window.MouseEvent('mouseenter'));
  assert.equal(activeKey(page), '交期');
  assert.equal(rows(page)[2], third);
  page.close();
});

test('Enter picks, translates into the selected language and inserts; the key becomes recent', async () => {
  const page = await openPicker();
  await open(page, { lang: 'FR', app: 'x.exe' });
  await key(page, 'ArrowDown');
  await key(page, 'ArrowDown');
  await key(page, 'Enter');
  assert.deepEqual(page.requests, [{ texts: ['15 天发货'], target: 'FR', direction: 'outgoing' }]);
  assert.deepEqual(page.numChecks, [['15 天发货', 'FR:15 天发货', 'FR']]);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), [{ text: 'FR:15 天发货' }]);
  await waitFor(() => page.store.ovPhrasePrefs, 'preferences saved');
  assert.deepEqual(page.store.ovPhrasePrefs.recent, ['交期']);
  page.close();
});

test('my own language inserts the phrase untranslated and skips the number check', async () => {
  const page = await openPicker();
  await open(page, { lang: 'ZH-HANT', app: '' });
  await key(page, 'Enter');
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.numChecks, []);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), [{ text: '您好！' }]);
  page.close();
});

test('the Enter of an input-method composition does not pick', async () => {
  const page = await openPicker();
  await open(page);
  await key(page, 'Enter', { isComposing: true });
  await key(page, 'Enter', { keyCode: 229 });
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), []);
  page.close();
});

test('Escape cancels with refocus', async () => {
  const page = await openPicker();
  await open(page);
  await key(page, 'Escape');
  assert.deepEqual(page.ot.callsOf('phrase_cancel'), [{ refocus: true }]);
  page.close();
});

test('number findings ask first: cancel inserts nothing, confirm inserts', async () => {
  for (const confirm of [false, true]) {
    const page = await openPicker();
    page.window.ovNumCheck = () => ({ bad: [{ kind: 'num', text: '原文的“30”在译文里找不到' }], warn: [{ kind: 'date', text: '日期要核对' }] });
    await open(page);
    await type(page, '付款');
    await key(page, 'Enter');
    const dlg = $(page, 'ov-phrase-vars');
    assert.ok(dlg, 'confirm dialog');
    assert.equal(dlg.querySelector('b').textContent, '请核对译文');
    assert.equal(dlg.querySelector('.ov-findings').textContent, '原文的“30”在译文里找不到 · 日期要核对');
    assert.equal(dlg.querySelector('.ov-confirm-text').textContent, 'DE:30% 预付');
    // Keys belong to the dialog while it is open.
    await key(page, 'Enter');
    const buttons = Array.from(dlg.querySelectorAll('button'));
    buttons.find((b) => b.textContent === (confirm ? '确认插入' : '取消')).click();
    await page.settle(10);
    assert.equal($(page, 'ov-phrase-vars'), null, 'the dialog removes itself');
    assert.deepEqual(page.ot.callsOf('phrase_insert'), confirm ? [{ text: 'DE:30% 预付' }] : []);
    if (!confirm) {
      assert.deepEqual(keysShown(page), ['付款'], 'the list is filtered again');
      assert.equal($(page, 'msg').hidden, true);
    }
    page.close();
  }
});

test('a phrase with blanks is filled in first; cancelling the fill-in inserts nothing', async () => {
  const page = await openPicker({ store: { numCheck: false } });
  await open(page);
  await key(page, 'ArrowDown');
  await key(page, 'Enter');
  let dlg = $(page, 'ov-phrase-vars');
  assert.ok(dlg);
  dlg.querySelector('button[type="button"]').click();
  await page.settle(10);
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), []);

  await key(page, 'Enter');
  dlg = $(page, 'ov-phrase-vars');
  dlg.querySelector('input').value = '100';
  dlg.querySelector('form').dispatchEvent(new page.window.Event('submit', { cancelable: true }));
  await page.settle(10);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), [{ text: 'DE:单价 5 美元，100 件起订' }]);
  page.close();
});

test('insert and translation failures stay in the message line and the picker stays usable', async () => {
  const cases = [
    { insert: 'window', msg: '原来的窗口已经关掉或切走了，没有插入' },
    { insert: 'no_target', msg: 'no_target' },
    { insert: 'password', msg: 'password' },
    { translate: '请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key', msg: '请先打开 Orvanta 设置，填写至少一个翻译引擎的 API Key' },
  ];
  for (const c of cases) {
    const page = await openPicker({ invoke: { phrase_insert: () => { if (c.insert) throw c.insert; return null; } } });
    if (c.translate) page.window.translate = () => Promise.reject(new Error(c.translate));
    await open(page);
    await key(page, 'Enter');
    assert.equal($(page, 'msg').textContent, c.msg);
    assert.equal($(page, 'msg').hidden, false);
    // Not busy any more: a second Enter tries again.
    await key(page, 'Enter');
    assert.equal(page.ot.callsOf('phrase_insert').length, c.insert ? 2 : 0);
    page.close();
  }
});

test('a lost focus hides the picker after 150 ms unless the language list is open or a pick runs', async () => {
  const page = await openPicker({ clock: true });
  await open(page);
  let focused = false;
  page.document.hasFocus = () => focused;
  const blur = async () => { page.window.dispatchEvent(new page.window.Event('blur')); await page.settle(); };

  // The select's drop-down takes the focus: no cancel.
  $(page, 'lang').dispatchEvent(new page.window.MouseEvent('mousedown', { bubbles: true }));
  await blur();
  await page.clock.tick(200);
  assert.deepEqual(page.ot.callsOf('phrase_cancel'), []);
  // Choosing a language ends it; the search box gets the focus back.
  $(page, 'lang').value = 'JA';
  $(page, 'lang').dispatchEvent(new page.window.Event('change', { bubbles: true }));
  assert.equal(page.document.activeElement, $(page, 'q'));

  // The window regained the focus in time.
  await blur();
  focused = true;
  await page.clock.tick(200);
  assert.deepEqual(page.ot.callsOf('phrase_cancel'), []);

  // A click into another application.
  focused = false;
  await blur();
  await page.clock.tick(149);
  assert.deepEqual(page.ot.callsOf('phrase_cancel'), []);
  await page.clock.tick(1);
  assert.deepEqual(page.ot.callsOf('phrase_cancel'), [{ refocus: false }]);
  page.close();
});

test('favourites filter the list and are cleared at the next open', async () => {
  const page = await openPicker({ store: { ovPhrasePrefs: { favorites: ['交期'], recent: [] } } });
  await open(page);
  const head = $(page, 'qzeb-ph-head');
  const fav = Array.from(head.querySelectorAll('.ov-ph-action')).find((b) => b.textContent === '收藏');
  assert.ok(fav);
  assert.equal(head.querySelectorAll('.ov-ph-action').length, 1, 'no recent button while the list is empty');
  fav.click();
  await page.settle();
  assert.deepEqual(keysShown(page), ['交期']);
  await open(page);
  assert.deepEqual(keysShown(page), ['问候', '报价', '交期', '付款']);
  page.close();
});

test('a click on a row picks it', async () => {
  const page = await openPicker();
  await open(page);
  rows(page)[3].click();
  await page.settle(10);
  assert.deepEqual(page.ot.callsOf('phrase_insert'), [{ text: 'DE:30% 预付' }]);
  page.close();
});

test('static texts are translated once at start in English', async () => {
  const page = await openPicker({ store: { uiLang: 'en' } });
  assert.equal($(page, 'q').placeholder, 'Search quick phrases, e.g. lead time, quote');
  assert.equal($(page, 'lang').title, 'Translate into which language');
  assert.match(page.document.querySelector('.ov-keys').textContent, /Select/);
  page.close();
});
