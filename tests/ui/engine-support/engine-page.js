'use strict';
// Pages that load the engine layer for tests, over the shared loader (../support/loader):
// either with an in-memory scripted fetch (fast, with the page's fake clock) or over HTTPS
// against the loopback stand-ins of tests/standins.
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts, UI_DIR } = require('../support/loader');

const ENGINE_SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/engine.js'];

function existing(files) {
  return files.filter((f) => fs.existsSync(path.join(UI_DIR, f)));
}

const KEYS = { apiKey: 'deepl-key', qwenKey: 'qwen-key', deepseekKey: 'ds-key' };

/**
 * enginePage({ store, fetch, standins, clock, scripts }) -> page
 *   store:    initial settings
 *   fetch:    in-memory answers: (url, init) -> { status, headers, body } (see fake-ot)
 *   standins: a running stand-in set; the page then fetches over HTTPS trusting its CA and
 *             OV_ENDPOINTS points at it
 *   clock:    fake timers in the page (default true without stand-ins)
 */
function enginePage(options = {}) {
  const { standins } = options;
  const clock = options.clock !== undefined ? options.clock : !standins;
  const scripts = existing(options.scripts || ENGINE_SCRIPTS);
  return loadScripts(scripts, {
    // Messages are compared in Chinese unless a test asks for English.
    store: Object.assign({ uiLang: 'zh' }, options.store),
    fetch: options.fetch,
    network: standins ? { ca: standins.ca.toString() } : undefined,
    clock,
    before(page) {
      if (standins) page.window.OV_ENDPOINTS = Object.assign({}, standins.services);
      if (options.before) options.before(page);
    },
  });
}

/* Waits for a promise of the page while moving its fake clock in small steps, so real
 * network answers and the page's timers both make progress. */
async function pump(page, promise, { stepMs = 100, realMs = 2, limitMs = 600000 } = {}) {
  let done = false;
  const settled = Promise.resolve(promise).then(
    (v) => { done = true; return { ok: true, v }; },
    (e) => { done = true; return { ok: false, e }; });
  for (let t = 0; !done && t < limitMs; t += stepMs) {
    await new Promise((r) => setTimeout(r, realMs));
    if (!done) await page.clock.tick(stepMs);
  }
  const r = await settled;
  if (!r.ok) throw r.e;
  return r.v;
}

/* Settles a page promise into { ok, value, error } without throwing. */
function outcome(promise) {
  return Promise.resolve(promise).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
}

module.exports = { enginePage, pump, outcome, KEYS, ENGINE_SCRIPTS };
