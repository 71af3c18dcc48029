'use strict';
// Runs page scripts of ui/ the way a window runs them: classic scripts, one after another, in
// one shared global scope, here a jsdom window used as a vm context, with a fake OV_T.
//
//   const { loadPage, loadScripts } = require('./support/loader');
//   const page = await loadPage('popup', { store: { uiLang: 'en' } });
//   page.eval('tr("取消")'); page.ot.calls; page.ot.emit('popup:run', job); await page.settle();
//
// See tests/ui/README.md.

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { JSDOM, VirtualConsole } = require('jsdom');
const { createFakeOT } = require('./fake-ot');
const { createFakeClock } = require('./fake-clock');

const UI_DIR = path.resolve(__dirname, '..', '..', '..', 'ui');

// Script load order of each page (used while a page's HTML does not list its scripts yet).
const LOAD_ORDER = {
  toolbar: ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js', 'toolbar.js',
    'account.js', 'shared/sync-core.js', 'sync.js', 'update.js', 'update-run.js'],
  popup: ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js', 'shared/engine.js',
    'shared/placedata.js', 'shared/localtime.js', 'shared/numcheck.js', 'shared/replycore.js',
    'shared/reply-tools.js', 'assist.js', 'update.js', 'popup.js'],
  phrases: ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js', 'shared/engine.js',
    'shared/placedata.js', 'shared/localtime.js', 'shared/numcheck.js', 'phrases.js'],
  settings: ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/engine.js',
    'shared/replycore.js', 'assist.js', 'hotkeys.js', 'settings.js', 'icons.js', 'account.js',
    'shared/sync-core.js', 'sync-ui.js', 'account-page.js', 'update.js', 'update-ui.js'],
};

// Style sheets of each page, in the order they are linked in its head.
const STYLE_ORDER = {
  toolbar: ['theme.css', 'desktop.css'],
  popup: ['theme.css', 'desktop.css', 'shared/reply-tools.css'],
  phrases: ['theme.css', 'desktop.css', 'shared/phrase-tools.css'],
  settings: ['theme.css', 'settings.css'],
};

const BLANK_PAGE = (title) =>
  `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="UTF-8"><title>${title}</title></head><body></body></html>`;

// The classic scripts that a page's HTML lists, in order (relative to ui/).
function htmlScripts(html) {
  const out = [];
  const re = /<script\b[^>]*\bsrc\s*=\s*["']([^"']+)["'][^>]*>/gi;
  for (let m = re.exec(html); m; m = re.exec(html)) out.push(m[1].replace(/^\.?\//, ''));
  return out;
}

// The scripts a page runs: those its HTML lists when it lists any, else its load order minus
// the files that do not exist yet.
function pageScripts(pageName) {
  const htmlPath = path.join(UI_DIR, `${pageName}.html`);
  if (fs.existsSync(htmlPath)) {
    const listed = htmlScripts(fs.readFileSync(htmlPath, 'utf8'));
    if (listed.length) return listed;
  }
  const order = LOAD_ORDER[pageName];
  if (!order) throw new Error(`unknown page ${pageName}`);
  return order.filter((f) => fs.existsSync(path.join(UI_DIR, f)));
}

// What a webview has and jsdom lacks: a colour-scheme query, the node web APIs the page code
// uses, and the modal part of <dialog>.
function completeWindow(window, options) {
  let dark = !!options.dark;
  const queries = [];
  window.matchMedia = (q) => {
    const mq = {
      media: q,
      get matches() { return /prefers-color-scheme:\s*dark/.test(q) ? dark : /reduce/.test(q) ? !!options.reducedMotion : false; },
      onchange: null,
      _listeners: new Set(),
      addEventListener(type, fn) { if (type === 'change') this._listeners.add(fn); },
      removeEventListener(type, fn) { this._listeners.delete(fn); },
      addListener(fn) { this._listeners.add(fn); },
      removeListener(fn) { this._listeners.delete(fn); },
    };
    queries.push(mq);
    return mq;
  };
  const setDark = (on) => {
    dark = !!on;
    for (const mq of queries) {
      if (!/prefers-color-scheme/.test(mq.media)) continue;
      const ev = { matches: mq.matches, media: mq.media };
      for (const fn of mq._listeners) fn(ev);
      if (typeof mq.onchange === 'function') mq.onchange(ev);
    }
  };

  for (const name of ['TextEncoder', 'TextDecoder', 'ReadableStream', 'WritableStream', 'TransformStream',
    'structuredClone', 'Response', 'Headers', 'Request']) {
    if (window[name] === undefined) window[name] = globalThis[name];
  }
  if (!window.crypto || !window.crypto.subtle) {
    Object.defineProperty(window, 'crypto', { value: globalThis.crypto, configurable: true });
  }

  if (options.languages) {
    const langs = options.languages.slice();
    Object.defineProperty(window.navigator, 'languages', { get: () => langs, configurable: true });
    Object.defineProperty(window.navigator, 'language', { get: () => langs[0], configurable: true });
  }

  const Dialog = window.HTMLDialogElement;
  if (Dialog && typeof Dialog.prototype.showModal !== 'function') {
    Dialog.prototype.showModal = function () { this.setAttribute('open', ''); this._modal = true; };
    Dialog.prototype.show = function () { this.setAttribute('open', ''); };
    Dialog.prototype.close = function (value) {
      if (!this.hasAttribute('open')) return;
      if (value !== undefined) this.returnValue = value;
      this.removeAttribute('open');
      this.dispatchEvent(new window.Event('close'));
    };
  }
  return setDark;
}

/**
 * loadScripts(files, options) -> page
 *   files:    script paths relative to ui/ (e.g. ['shared/i18n.js', 'host.js'])
 *   options:  everything createFakeOT takes (store, invoke, fetch, network, label) and
 *     html:          the document to start from (default: a blank page)
 *     url:           the page URL (default http://orvanta.localhost/<page>.html)
 *     languages:     navigator.languages (default jsdom's ['en-US', 'en'])
 *     dark:          the system prefers dark colours at start
 *     reducedMotion: the system asks for reduced motion
 *     clock:         true to give the page fake timers (page.clock.tick(ms))
 *     before(page):  runs after the window is set up and before the first script
 *     ot:            an OV_T fake made elsewhere (default: createFakeOT(options))
 */
function loadScripts(files, options = {}) {
  const errors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (e) => errors.push(e));
  if (options.console) virtualConsole.sendTo(console, { omitJSDOMErrors: true });

  const dom = new JSDOM(options.html || BLANK_PAGE('Orvanta'), {
    runScripts: 'outside-only',
    pretendToBeVisual: true,
    url: options.url || 'http://orvanta.localhost/page.html',
    virtualConsole,
  });
  const { window } = dom;
  const context = dom.getInternalVMContext();
  const setDark = completeWindow(window, options);
  const pageJSON = window.JSON;
  const toPage = (v) => (v === undefined ? undefined : pageJSON.parse(JSON.stringify(v)));

  const ot = options.ot || createFakeOT(Object.assign({ toPage }, options));
  window.OV_T = ot.api;

  const page = {
    dom,
    window,
    document: window.document,
    ot,
    get store() { return ot.store; },
    errors,
    scripts: [],
    clock: null,
    setDark,
    // Evaluates code in the page's global scope (reaches const and let globals too).
    eval(code) { return vm.runInContext(code, context); },
    // The same, answered as a plain value of the test's realm (deepStrictEqual-friendly).
    json(code) {
      const v = vm.runInContext(`JSON.stringify(${code})`, context);
      return v === undefined ? undefined : JSON.parse(v);
    },
    // Runs one more script file of ui/ (or a snippet of code when `code` is given).
    run(file, code) {
      const source = code !== undefined ? code : fs.readFileSync(path.join(UI_DIR, file), 'utf8');
      new vm.Script(source, { filename: code !== undefined ? file : path.join(UI_DIR, file) }).runInContext(context);
      page.scripts.push(file);
    },
    // Lets pending promises, events and (real) zero-delay timers run.
    async settle(rounds = 5) {
      for (let i = 0; i < rounds; i++) {
        await new Promise((r) => setImmediate(r));
        if (!page.clock) await new Promise((r) => setTimeout(r, 0));
      }
    },
    close() { window.close(); },
  };

  if (options.clock) page.clock = createFakeClock(window, typeof options.clock === 'object' ? options.clock : {});
  if (options.before) options.before(page);
  for (const f of files) page.run(f);
  return page;
}

/**
 * loadPage(pageName, options) -> page
 * Starts from ui/<pageName>.html when it exists (its body skeleton, no scripts run by jsdom) and
 * runs the page's scripts in its load order. Options as for loadScripts, plus
 *   scripts: run these instead of the page's own list
 *   hash:    the URL fragment (the settings window opens "#<page name>")
 */
function loadPage(pageName, options = {}) {
  const htmlPath = path.join(UI_DIR, `${pageName}.html`);
  const html = options.html || (fs.existsSync(htmlPath) ? fs.readFileSync(htmlPath, 'utf8') : BLANK_PAGE('Orvanta'));
  const url = options.url || `http://orvanta.localhost/${pageName}.html${options.hash ? `#${options.hash}` : ''}`;
  const files = options.scripts || pageScripts(pageName);
  return loadScripts(files, Object.assign({ label: pageName }, options, { html, url }));
}

module.exports = { loadPage, loadScripts, pageScripts, htmlScripts, LOAD_ORDER, STYLE_ORDER, UI_DIR, createFakeOT };
