'use strict';
// The reply coach widget on its own: the questions section, versions, and the rule that a
// synthetic click never sends the draft. (Trusted clicks and revisions: tests/browser/reply-coach.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/engine.js',
  'shared/replycore.js', 'shared/reply-tools.js'];

const FIRST = {
  lang: 'ES', summary: '', draft: '您好，100A 有现货。<b>价格</b>【待确认：价格】', missing: [], confirm: ['价格'],
  questions: [
    { question: '有现货吗', evidence: '100A 有现货。' },
    { question: '<i>价格</i>多少', evidence: '' },
  ],
};

function coach(uiLang, first) {
  const p = loadScripts(SCRIPTS, { store: { uiLang } });
  p.eval(`ovSetUiLang(${JSON.stringify(uiLang)})`);
  p.run('coach', `
    var __asks = [];
    var __versions = [];
    var __ta = document.createElement('textarea');
    document.body.appendChild(__ta);
    __ta.value = ${JSON.stringify((first || FIRST).draft)};
    var __coach = ovReplyTools(__ta, ${JSON.stringify(first || FIRST)},
      function (o) { __asks.push(o); return Promise.resolve({ draft: 'v2', questions: [], confirm: [] }); },
      function (r) { __versions.push(r.draft); });
    document.body.appendChild(__coach);
  `);
  const $ = (sel) => p.document.querySelector('.ov-coach ' + sel);
  const rows = () => [...p.document.querySelectorAll('.ov-coach-list > div')].map((d) => [d.textContent, d.classList.contains('ov-pending')]);
  const edit = (value) => p.eval(`__ta.value = ${JSON.stringify(value)}; __ta.dispatchEvent(new Event('input', { bubbles: true }))`);
  return { p, $, rows, edit };
}

test('questions: answered rows quote the draft, pending rows follow every edit', () => {
  const { p, $, rows, edit } = coach('zh');
  assert.equal($('.ov-coach-questions > summary').textContent, '客户问题 2 项，待核对 1 项');
  assert.deepEqual(rows(), [['✓ 有现货吗 · 100A 有现货。', false], ['○ <i>价格</i>多少', true]]);
  assert.equal(p.document.querySelector('.ov-coach i'), null, 'model text is not markup');
  assert.equal($('.ov-coach-cover').hidden, false);

  edit('您好，100A 现货。');
  assert.equal($('.ov-coach-questions > summary').textContent, '客户问题 2 项，待核对 2 项');
  assert.deepEqual(rows().map((r) => r[1]), [true, true]);

  // "补充漏答" picks the cover strategy, opens the strategy section and focuses the update button.
  $('.ov-coach-cover').click();
  assert.equal($('.ov-coach-pick').value, 'cover');
  assert.equal($('.ov-coach-strategy').open, true);
  assert.equal(p.document.activeElement, $('.ov-coach-update'));
  p.close();
});

test('no questions: the section is hidden; the strategy choice lists the six choices in English', () => {
  const { p, $ } = coach('en', Object.assign({}, FIRST, { questions: [] }));
  assert.equal($('.ov-coach-questions').hidden, true);
  assert.deepEqual([...p.document.querySelectorAll('.ov-coach-pick option')].map((o) => [o.value, o.textContent]), [
    ['', 'Natural reply'], ['firm', 'Hold the price'], ['win', 'Win the order'], ['trade', 'Concede on conditions'],
    ['compare', 'Compare with competitors'], ['cover', 'Cover missed questions'],
  ]);
  assert.equal($('.ov-coach-strategy > summary').textContent, 'Reply strategy');
  assert.equal($('.ov-coach-versions').hidden, true, 'no version choice while there is one version');
  p.close();
});

test('a synthetic click on the update button sends nothing; changing the strategy sends nothing', async () => {
  const { p, $ } = coach('zh');
  const pick = $('.ov-coach-pick');
  pick.value = 'firm';
  pick.dispatchEvent(new p.window.Event('change', { bubbles: true }));
  $('.ov-coach-update').click();
  $('.ov-coach-update').dispatchEvent(new p.window.MouseEvent('click', { bubbles: true }));
  await p.settle();
  assert.deepEqual(p.json('__asks'), []);
  assert.equal($('.ov-coach-notice').textContent, '');
  p.close();
});
