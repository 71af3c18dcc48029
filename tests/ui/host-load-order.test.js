'use strict';
// Each window's page loads the foundation first and every script and style sheet of its load
// order that exists, in that order (a landed script that its page does not load is never run).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { LOAD_ORDER, STYLE_ORDER, UI_DIR } = require('./support/loader');

// Generated data that nothing on the desktop calls; its pages may leave it out.
const OPTIONAL = new Set(['shared/placedata.js']);
const TITLES = { toolbar: 'Orvanta', popup: 'Orvanta', phrases: 'Orvanta', settings: 'Orvanta 设置' };

function expected(order) {
  return order.filter((f) => !OPTIONAL.has(f) && fs.existsSync(path.join(UI_DIR, f)));
}

for (const page of Object.keys(LOAD_ORDER)) {
  const file = path.join(UI_DIR, `${page}.html`);
  test(`${page}.html follows its load order`, { skip: !fs.existsSync(file) && 'not written yet' }, () => {
    const { document } = new JSDOM(fs.readFileSync(file, 'utf8')).window;
    const clean = (v) => v.replace(/^\.?\//, '');
    const scripts = [...document.querySelectorAll('script')].map((s) => clean(s.getAttribute('src') || '(inline)'));
    const sheets = [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => clean(l.getAttribute('href')));
    assert.deepEqual(scripts.filter((s) => !OPTIONAL.has(s)), expected(LOAD_ORDER[page]), 'scripts');
    assert.deepEqual(sheets, expected(STYLE_ORDER[page]), 'style sheets');
    assert.ok([...document.querySelectorAll('link[rel=stylesheet]')].every((l) => l.parentNode === document.head));
    // Classic scripts at the end of the body, after all of its content.
    const tags = [...document.body.children].map((e) => e.localName);
    const first = tags.indexOf('script');
    assert.ok(first < 0 || tags.slice(first).every((t) => t === 'script'), 'scripts close the body');
    assert.ok([...document.querySelectorAll('script')].every((s) => s.parentNode === document.body && !s.type), 'classic scripts');
    assert.equal(document.documentElement.getAttribute('lang'), 'zh-CN');
    assert.equal(document.title, TITLES[page]);
    assert.equal((document.querySelector('meta[charset]') || { getAttribute: () => '' }).getAttribute('charset').toUpperCase(), 'UTF-8');
  });
}
