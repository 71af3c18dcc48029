'use strict';
// The settings window's sync parts: the first-sync question without anything of its own,
// the conflict cards and their decisions, the focus kick, and the About page's update rows.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js', 'account.js',
  'shared/sync-core.js', 'sync-ui.js', 'update.js', 'update-ui.js'];
const HTML = `<!DOCTYPE html><html><body>
<div class="card conflicts" data-conf="glossary" hidden></div>
<div class="card conflicts" data-conf="phrase" hidden></div>
<div id="ask" class="sync-ask" hidden><b class="sa-title"></b><p class="sa-text"></p><button class="sa-no">先不加</button><button class="sa-yes">加到账号里</button></div>
<i id="dotAbout" hidden></i><span id="ver"></span>
<div id="updRow"><div id="updTitle"></div><div id="updSub"></div><ul id="updNotes" hidden></ul>
<button id="updCheckNow"></button><button id="updGet" hidden></button></div>
</body></html>`;

function settingsPage(store, extra = {}) {
  const page = loadScripts(SCRIPTS, Object.assign({
    html: HTML,
    store: Object.assign({ uiLang: 'zh' }, store),
    invoke: { app_info: () => ({ version: '0.3.0' }), account_access: () => 'a', notify: () => null },
    fetch: () => ({ status: 200, body: { ok: true, counts: {} } }),
  }, extra));
  page.$ = (id) => page.document.getElementById(id);
  return page;
}

test('nothing of its own: sync is switched on without a question', async () => {
  const page = settingsPage({ phrases: '', uiLang: 'auto' });
  let answered = null;
  page.window.answered = (on) => { answered = on; };
  const asked = await page.eval('ovSyncUi.ask(document.getElementById("ask"), answered)');
  assert.equal(asked, false);
  assert.equal(answered, true);
  assert.equal(page.store.ovSyncOn, true);
  assert.ok(page.ot.emitted.some((e) => e.event === 'sync:now'));
  page.close();
});

test('conflict cards: keys without the repeat suffix, outside text as text, both decisions', async () => {
  const conflicts = [
    { id: 'glossary:a#2', kind: 'glossary', key: 'a#2', kept: 'a=<b>x</b>', other: 'a=y', from: 'other', at: 1 },
    { id: 'phrase:hi', kind: 'phrase', key: 'hi', kept: 'hi|Hello', other: 'hi|Hey', from: 'mine', at: 1 },
  ];
  const page = settingsPage({ glossary: 'a=0\na=<b>x</b>', phrases: 'hi|Hello', ovSyncConflicts: conflicts });
  await page.settle();
  const card = page.document.querySelector('[data-conf="glossary"]');
  assert.equal(card.hidden, false);
  assert.equal(card.querySelector('.title').textContent, '⚠ 有 1 处两台电脑改得不一样');
  assert.equal(card.querySelector('.conf-key').textContent, 'a');
  assert.equal(card.querySelector('b'), null, 'the line is shown as text');
  assert.deepEqual(Array.from(card.querySelectorAll('.conf-label')).map((x) => x.textContent), ['另一台电脑的（现在用的）', '这台电脑的']);
  // "改用这个" puts the other text in place and removes the conflict in one write.
  card.querySelectorAll('button')[1].click();
  await page.settle();
  assert.equal(page.store.glossary, 'a=0\na=y');
  assert.deepEqual(page.store.ovSyncConflicts.map((c) => c.id), ['phrase:hi']);
  assert.equal(card.hidden, true);
  // "就用这个" only removes it.
  page.document.querySelector('[data-conf="phrase"] button').click();
  await page.settle();
  assert.equal(page.store.phrases, 'hi|Hello');
  assert.deepEqual(page.store.ovSyncConflicts, []);
  page.close();
});

test('focusing the window twice within a minute asks for one sync', async () => {
  const page = settingsPage({ ovSyncOn: true, ovRefresh: 'r' }, { clock: true });
  page.window.dispatchEvent(new page.window.Event('focus'));
  await page.settle();
  page.window.dispatchEvent(new page.window.Event('focus'));
  await page.settle();
  assert.equal(page.ot.emitted.filter((e) => e.event === 'sync:now').length, 1);
  await page.clock.tick(60000);
  page.window.dispatchEvent(new page.window.Event('focus'));
  await page.settle();
  assert.equal(page.ot.emitted.filter((e) => e.event === 'sync:now').length, 2);
  page.close();
});

test('About rows: a new version with notes as text, then the latest version', async () => {
  const rec = { latest: '0.4.0', date: '2026-12-01', notes: ['<i>新</i>'], notes_en: [], checkedAt: Date.now() };
  const page = settingsPage({ ovDeskUpdate: rec });
  await page.settle(10);
  assert.equal(page.$('ver').textContent, '0.3.0');
  assert.equal(page.$('updTitle').textContent, '有新版本 v0.4.0');
  assert.equal(page.$('updSub').textContent, '2026-12-01 发布 · 你现在是 v0.3.0');
  assert.equal(page.$('updNotes').textContent, '<i>新</i>');
  assert.deepEqual([page.$('dotAbout').hidden, page.$('updGet').hidden, page.$('updCheckNow').hidden], [false, false, true]);
  page.ot.store.ovDeskUpdate = Object.assign({}, rec, { latest: '0.3.0' });
  page.ot.emit('store:changed', ['ovDeskUpdate']);
  await page.settle(10);
  assert.equal(page.$('updTitle').textContent, '已经是最新版本');
  assert.equal(page.$('updSub').textContent, '上次检查：刚刚');
  assert.equal(page.$('dotAbout').hidden, true);
  page.close();
});
