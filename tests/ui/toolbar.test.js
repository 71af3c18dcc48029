'use strict';
// The selection toolbar page: button sets and views, the page-only swap, presses turned into
// `toolbar_action`, flash lines and the size report.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/loader');
const { waitFor } = require('./support/wait');

async function openToolbar(store = { uiLang: 'zh' }) {
  const page = loadPage('toolbar', {
    store,
    invoke: { toolbar_layout: null, toolbar_action: null, window_ready: null },
  });
  await waitFor(() => page.ot.callsOf('window_ready').length === 1, 'window_ready');
  return page;
}

const bar = (page) => page.document.getElementById('qzeb-bar');
const acts = (page) => Array.from(bar(page).querySelectorAll('button')).map((b) => b.dataset.act);
const button = (page, act) => bar(page).querySelector(`button[data-act="${act}"]`);
const texts = (page) => Array.from(bar(page).querySelectorAll('button')).map((b) => b.textContent);

async function show(page, payload) {
  page.ot.emit('toolbar:show', payload);
  await page.settle();
}

test('start: reads the settings, announces the window and shows nothing until toolbar:show', async () => {
  const page = await openToolbar();
  assert.deepEqual(page.ot.callsOf('window_ready'), [{ label: 'toolbar' }]);
  assert.equal(page.ot.calls[0].cmd, 'store_get');
  assert.equal(bar(page).children.length, 0);
  page.close();
});

test('button sets of each view and mode', async () => {
  const cases = [
    { mode: 'reader', path: [], acts: ['translate', 'reply', 'explain', 'copy', 'more'],
      texts: ['翻译', '帮我回', '解释', '', '⋯'] },
    { mode: 'writer', path: [], acts: ['replace', 'check', 'tone', 'copy', 'more'],
      texts: ['译并替换', '回译核对', '语气', '', '⋯'] },
    { mode: 'writer', path: ['tone'], acts: ['back', 'tone_formal', 'tone_friendly'],
      texts: ['', '正式商务', '友好简洁'] },
    { mode: 'reader', path: ['more'], acts: ['back', 'term', 'add', 'swapmode', 'never', 'pause', 'settings'],
      texts: ['', '术语', '记下', '⇄', '', '', ''] },
    { mode: 'writer', path: ['more'], acts: ['back', 'swapmode', 'never', 'pause', 'settings'],
      texts: ['', '⇄', '', '', ''] },
    { mode: 'reader', path: ['more', 'back'], acts: ['translate', 'reply', 'explain', 'copy', 'more'],
      texts: ['翻译', '帮我回', '解释', '', '⋯'] },
  ];
  const page = await openToolbar();
  for (const c of cases) {
    await show(page, { mode: c.mode, app: 'WhatsApp.exe', target: 'DE' });
    for (const act of c.path) button(page, act).click();
    assert.deepEqual(acts(page), c.acts, `${c.mode} ${c.path.join('>')}`);
    assert.deepEqual(texts(page), c.texts, `${c.mode} ${c.path.join('>')}`);
  }
  await page.settle();
  assert.deepEqual(page.ot.callsOf('toolbar_action'), [], 'view changes stay on the page');
  page.close();
});

test('classes, separators and slide directions of the rendered page', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  assert.equal(button(page, 'translate').className, 'main');
  assert.equal(button(page, 'copy').className, 'ov-icon');
  assert.equal(button(page, 'more').className, 'ov-more');
  assert.equal(bar(page).querySelectorAll('.ov-sep').length, 1);
  assert.equal(bar(page).querySelector('.tb-page').className, 'tb-page');
  assert.ok(bar(page).classList.contains('enter'));
  button(page, 'more').click();
  assert.equal(bar(page).querySelector('.tb-page').className, 'tb-page in-right');
  button(page, 'back').click();
  assert.equal(bar(page).querySelector('.tb-page').className, 'tb-page in-left');
  page.close();
});

test('tooltips name the target language and the application', async () => {
  const cases = [
    { payload: { mode: 'writer', app: 'WeChat.exe', target: 'DE' }, replace: '翻译成德语，替换选中的文字', never: '在 WeChat.exe 里不再弹出' },
    { payload: { mode: 'writer', app: '', target: 'XX-YY' }, replace: '翻译成XX-YY，替换选中的文字', never: '在 这个软件 里不再弹出' },
  ];
  const page = await openToolbar();
  for (const c of cases) {
    await show(page, c.payload);
    assert.equal(button(page, 'replace').title, c.replace);
    button(page, 'more').click();
    assert.equal(button(page, 'never').title, c.never);
  }
  page.close();
});

test('swapmode flips the set on the page only; the next toolbar:show decides again', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'writer', app: 'a.exe', target: 'EN-US' });
  button(page, 'more').click();
  button(page, 'swapmode').click();
  assert.deepEqual(acts(page), ['translate', 'reply', 'explain', 'copy', 'more']);
  assert.equal(bar(page).querySelector('.tb-page').className, 'tb-page in-left');
  button(page, 'more').click();
  button(page, 'swapmode').click();
  assert.deepEqual(acts(page), ['replace', 'check', 'tone', 'copy', 'more']);
  await page.settle();
  const native = page.ot.calls.filter((c) => c.cmd !== 'toolbar_layout' && c.cmd !== 'store_get');
  assert.deepEqual(native.map((c) => c.cmd), ['window_ready']);

  button(page, 'more').click();
  button(page, 'swapmode').click();
  await show(page, { mode: 'writer', app: 'a.exe', target: 'EN-US' });
  assert.deepEqual(acts(page), ['replace', 'check', 'tone', 'copy', 'more']);
  page.close();
});

test('working buttons send toolbar_action with their act', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  button(page, 'translate').click();
  button(page, 'copy').click();
  button(page, 'more').click();
  for (const act of ['term', 'add', 'never', 'pause', 'settings']) button(page, act).click();
  await show(page, { mode: 'writer', app: 'a.exe', target: 'EN-US' });
  button(page, 'replace').click();
  button(page, 'tone').click();
  button(page, 'tone_friendly').click();
  await page.settle();
  assert.deepEqual(page.ot.callsOf('toolbar_action').map((a) => a.act),
    ['translate', 'copy', 'term', 'add', 'never', 'pause', 'settings', 'replace', 'tone_friendly']);
  page.close();
});

test('a failing toolbar_action changes nothing on the page', async () => {
  const page = await openToolbar();
  page.ot.answer('toolbar_action', () => { throw 'busy'; });
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  button(page, 'explain').click();
  await page.settle();
  assert.deepEqual(acts(page), ['translate', 'reply', 'explain', 'copy', 'more']);
  assert.deepEqual(page.errors, []);
  page.close();
});

test('toolbar:click presses the button under the point and ignores gaps and separators', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  const doc = page.document;
  let hit = null;
  doc.elementFromPoint = () => hit;
  const cases = [
    { hit: () => bar(page).querySelector('.ov-sep'), act: null },
    { hit: () => bar(page).querySelector('.tb-page'), act: null },
    { hit: () => doc.body, act: null },
    { hit: () => null, act: null },
    { hit: () => button(page, 'reply'), act: 'reply' },
  ];
  for (const c of cases) {
    const before = page.ot.callsOf('toolbar_action').length;
    hit = c.hit();
    page.ot.emit('toolbar:click', { x: 10, y: 10 });
    await page.settle();
    const after = page.ot.callsOf('toolbar_action');
    if (c.act) assert.deepEqual(after[after.length - 1], { act: c.act });
    else assert.equal(after.length, before);
  }
  // A click on an icon inside a button presses the button; "more" changes the view.
  hit = button(page, 'more');
  page.ot.emit('toolbar:click', { x: 1, y: 1 });
  assert.ok(button(page, 'term'));
  page.close();
});

test('flash lines: copied, a count, a missing count; a flash replaces any view', async () => {
  const cases = [
    { payload: { kind: 'copied' }, text: '已复制' },
    { payload: { count: 3 }, text: '已记下 3 条，点“帮我回”时一起参考' },
    { payload: {}, text: '已记下 0 条，点“帮我回”时一起参考' },
  ];
  const page = await openToolbar();
  for (const c of cases) {
    await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
    button(page, 'more').click();
    page.ot.emit('toolbar:flash', c.payload);
    const line = bar(page).querySelector('.ov-flash');
    assert.equal(line.textContent, c.text);
    assert.equal(bar(page).querySelectorAll('button').length, 0);
  }
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  assert.deepEqual(acts(page), ['translate', 'reply', 'explain', 'copy', 'more']);
  page.close();
});

test('every render reports the frame size rounded up', async () => {
  const page = await openToolbar();
  page.document.getElementById('frame').getBoundingClientRect = () => ({ width: 301.2, height: 52.01 });
  const renders = [
    () => show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' }),
    () => button(page, 'more').click(),
    () => page.ot.emit('toolbar:flash', { kind: 'copied' }),
  ];
  for (const r of renders) {
    const before = page.ot.callsOf('toolbar_layout').length;
    await r();
    await waitFor(() => page.ot.callsOf('toolbar_layout').length === before + 1, 'toolbar_layout');
  }
  assert.deepEqual(page.ot.callsOf('toolbar_layout').pop(), { w: 302, h: 53 });
  page.close();
});

test('a change of the interface language renders the capsule again in that language', async () => {
  const page = await openToolbar();
  await show(page, { mode: 'reader', app: 'a.exe', target: 'EN-US' });
  assert.equal(button(page, 'translate').textContent, '翻译');
  const layouts = page.ot.callsOf('toolbar_layout').length;
  await page.eval('OV_STORE.set({ uiLang: "en" })');
  await waitFor(() => button(page, 'translate').textContent === 'Translate', 'English render');
  assert.equal(button(page, 'reply').textContent, 'Reply');
  await waitFor(() => page.ot.callsOf('toolbar_layout').length > layouts, 'toolbar_layout');
  page.close();
});

test('a language change before the first toolbar:show leaves the capsule empty', async () => {
  const page = await openToolbar();
  await page.eval('OV_STORE.set({ uiLang: "en" })');
  await page.settle(10);
  assert.equal(bar(page).children.length, 0);
  assert.deepEqual(page.ot.callsOf('toolbar_layout'), []);
  page.close();
});
