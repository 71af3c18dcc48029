'use strict';
// Every Chinese text that a page passes to tr() or writes in its static markup needs an English
// entry, and every data-t paragraph an English paragraph. Add missing texts to ui/i18n-desktop.js,
// in the group of the page that shows them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { loadScripts, UI_DIR } = require('./support/loader');

const CJK = /[\u3000-\u303f\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]/;
const ATTRS = ['placeholder', 'title', 'aria-label', 'alt'];

function uiFiles(ext) {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.name.endsWith(ext)) out.push(p);
    }
  };
  walk(UI_DIR);
  return out.sort();
}

function dictionaries() {
  const page = loadScripts(['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js']);
  const en = page.json('OV_EN');
  const html = page.json('OV_EN_HTML');
  page.close();
  return { en, html };
}

// The string literals passed straight to tr(), with their escapes read.
function trLiterals(source) {
  const out = [];
  const re = /(?<![\w$.])tr\(\s*(?:"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')/g;
  for (let m = re.exec(source); m; m = re.exec(source)) {
    const raw = m[1] !== undefined ? m[1] : m[2].replace(/\\'/g, "'").replace(/"/g, '\\"');
    out.push(JSON.parse(`"${raw}"`));
  }
  return out;
}

// The element names inside a paragraph, in order: an English paragraph keeps the markup of the
// Chinese one (its bold parts, line breaks, links).
function tagsOf(el) {
  return [...el.querySelectorAll('*')].map((e) => e.localName).join(' ');
}

function markupTexts(html) {
  const { document } = new JSDOM(html).window;
  const texts = [];
  const paragraphs = [];
  const walker = document.createTreeWalker(document.documentElement, 4);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const parent = n.parentNode;
    if (['SCRIPT', 'STYLE', 'TEXTAREA'].includes(parent.nodeName)) continue;
    if (parent.closest && parent.closest('[data-t]')) continue; // replaced whole by its paragraph
    const key = n.nodeValue.replace(/\s+/g, ' ').trim();
    if (CJK.test(key)) texts.push(key);
  }
  for (const el of document.querySelectorAll('*')) {
    for (const a of ATTRS) {
      const v = el.getAttribute(a);
      if (v != null && CJK.test(v)) texts.push(v.trim());
    }
    if (el.hasAttribute('data-t')) paragraphs.push({ name: el.getAttribute('data-t'), tags: tagsOf(el) });
  }
  return { texts, paragraphs };
}

const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

test('every text a page passes to tr has an English entry', () => {
  const { en } = dictionaries();
  const missing = [];
  for (const file of uiFiles('.js')) {
    for (const text of trLiterals(fs.readFileSync(file, 'utf8'))) {
      if (CJK.test(text) && !own(en, text)) missing.push(`${path.relative(UI_DIR, file)}: ${JSON.stringify(text)}`);
    }
  }
  assert.deepEqual([...new Set(missing)], [], 'add these to ui/i18n-desktop.js');
});

test('every Chinese text of the static markup has an English entry', () => {
  const { en, html } = dictionaries();
  const missing = [];
  for (const file of uiFiles('.html')) {
    const rel = path.relative(UI_DIR, file);
    const { texts, paragraphs } = markupTexts(fs.readFileSync(file, 'utf8'));
    for (const t of texts) if (!own(en, t)) missing.push(`${rel}: ${JSON.stringify(t)}`);
    for (const p of paragraphs) {
      if (!own(html, p.name)) {
        missing.push(`${rel}: data-t ${JSON.stringify(p.name)} has no OV_EN_HTML paragraph`);
        continue;
      }
      const holder = new JSDOM('').window.document.createElement('div');
      holder.innerHTML = html[p.name];
      if (tagsOf(holder) !== p.tags) {
        missing.push(`${rel}: data-t ${JSON.stringify(p.name)} has markup "${p.tags}" but its English paragraph "${tagsOf(holder)}"`);
      }
    }
  }
  assert.deepEqual([...new Set(missing)], [], 'add these to ui/i18n-desktop.js');
});

test('every English entry keeps the placeholders of its key', () => {
  const { en } = dictionaries();
  const names = (s) => (String(s).match(/\{\w+\}/g) || []).sort().join(' ');
  const wrong = Object.keys(en).filter((k) => names(k) !== names(en[k])).map((k) => `${k} -> ${en[k]}`);
  assert.deepEqual(wrong, []);
});

test('the scanner reads literals and markup the way pages write them', () => {
  assert.deepEqual(trLiterals(`tr("已复制"); tr('它\\'s'); x.tr("no"); ovtr("no"); tr( "a\\"b" , {n: 1}); tr(name);`),
    ['已复制', "它's", 'a"b']);
  const { texts, paragraphs } = markupTexts(`<title>标题</title><p>
      一段
      文字 </p><i data-t="x.y">被<b>替换</b><br>了</i><input placeholder=" 搜索 "><script>"脚本"</script><b>English</b>`);
  assert.deepEqual(texts, ['标题', '一段 文字', '搜索']);
  assert.deepEqual(paragraphs, [{ name: 'x.y', tags: 'b br' }]);
});
