'use strict';
// Pages with the DeepSeek assistants (reply drafting, profile, glossary, explain) talking to the
// loopback DeepSeek stand-in over HTTPS, with the page's fake clock.
const { loadPage } = require('../support/loader');
const { enginePage, pump, outcome, ENGINE_SCRIPTS } = require('../engine-support/engine-page');
const { deepseekStream } = require('../../standins/deepseek');

const AI_SCRIPTS = ENGINE_SCRIPTS.concat(['shared/replycore.js', 'assist.js']);

function aiPage(standins, store) {
  return enginePage({
    store: Object.assign({ deepseekKey: ' ds-key ' }, store),
    standins,
    scripts: AI_SCRIPTS,
    clock: true,
  });
}

// The real popup page (its own scripts), wired to the stand-ins.
function popupPage(standins, store) {
  return loadPage('popup', {
    store: Object.assign({ uiLang: 'zh', deepseekKey: 'ds-key' }, store),
    invoke: { popup_layout: null, window_ready: null, set_tray_labels: null, popup_interactive: null, remember_lang: null },
    network: { ca: standins.ca.toString() },
    clock: true,
    before(page) { page.window.OV_ENDPOINTS = Object.assign({}, standins.services); },
  });
}

// Runs page code that returns a promise, moving the fake clock; { ok, value } or { ok: false, error }.
async function call(page, code, vars = {}) {
  Object.assign(page.window, vars);
  const r = await outcome(pump(page, page.eval(code)));
  return r.ok ? { ok: true, value: JSON.parse(JSON.stringify(r.value === undefined ? null : r.value)) } : r;
}

// The next DeepSeek chat answers (objects are sent as JSON text), streamed in small deltas.
function answer(standins, ...answers) {
  standins.script('deepseek', 'POST /chat/completions',
    ...answers.map((a) => ({ stream: deepseekStream(typeof a === 'string' ? a : JSON.stringify(a)) })));
}

function chats(standins) {
  return standins.requests('deepseek', '/chat/completions').map((q) => q.json);
}

// The DeepSeek characters counted this month, once the page's delayed usage save has run.
async function countedChars(page) {
  await page.clock.tick(2000);
  await page.settle();
  const u = page.store.qzebUsage;
  return u && u.deepseek ? u.deepseek : 0;
}

module.exports = { aiPage, popupPage, call, answer, chats, countedChars, AI_SCRIPTS };
