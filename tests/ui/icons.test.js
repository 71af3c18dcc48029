'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js'];

const NAMES = ['quiet', 'moon', 'package', 'translate', 'spark', 'info', 'more', 'copy', 'book', 'plus',
  'flag', 'left', 'right', 'down', 'updown', 'check', 'swap', 'undo', 'redo', 'search', 'key', 'building',
  'globe', 'cursor', 'keyboard', 'chat', 'calendar', 'box', 'alert', 'sun', 'tray', 'clock', 'merge',
  'trash', 'pause', 'hide', 'gear', 'pen', 'tone', 'doc', 'shield'];

test('every icon is a stroked drawing on the 24-unit grid', () => {
  const page = loadScripts(SCRIPTS);
  assert.deepEqual(page.json('Object.keys(OV_ICONS)').sort(), NAMES.slice().sort());
  for (const name of NAMES) {
    const svg = page.eval(`ovIconEl(${JSON.stringify(name)})`);
    const shapes = svg.querySelectorAll('*');
    assert.ok(shapes.length > 0, name);
    for (const s of shapes) {
      assert.ok(['path', 'circle', 'rect'].includes(s.localName), `${name}: ${s.localName}`);
      assert.equal(s.namespaceURI, 'http://www.w3.org/2000/svg', name);
      assert.equal(s.getAttribute('fill'), null, `${name} is drawn with strokes only`);
    }
    const numbers = (page.eval(`OV_ICONS[${JSON.stringify(name)}]`).match(/-?\d*\.?\d+/g) || []).map(Number);
    assert.ok(numbers.every((n) => n >= -24 && n <= 24), `${name} stays on the grid`);
  }
  page.close();
});

test('ovIcon and ovIconEl give the same icon, and an empty one for an unknown name', () => {
  const page = loadScripts(SCRIPTS);
  const html = page.eval('ovIcon("copy", "big")');
  assert.match(html, /^<svg class="i big" viewBox="0 0 24 24" aria-hidden="true"[^>]*>.+<\/svg>$/);
  const holder = page.document.createElement('div');
  holder.innerHTML = html;
  const el = page.eval('ovIconEl("copy", "big")');
  assert.equal(holder.firstChild.innerHTML, el.innerHTML);
  assert.equal(el.getAttribute('class'), 'i big');

  for (const name of ['nope', 'constructor', '__proto__', undefined]) {
    page.window.n = name;
    const empty = page.eval('ovIconEl(n)');
    assert.equal(empty.localName, 'svg');
    assert.equal(empty.getAttribute('class'), 'i');
    assert.equal(empty.childNodes.length, 0, String(name));
    assert.match(page.eval('ovIcon(n)'), /^<svg class="i"[^>]*><\/svg>$/);
  }
  page.close();
});

test('ovToast shows one message at a time and restarts its timer', async () => {
  const page = loadScripts(SCRIPTS, { clock: true });
  const doc = page.document;
  page.eval('ovToast("第一条")');
  const el = doc.getElementById('ov-toast');
  assert.equal(el.className, 'toast show');
  assert.equal(el.parentNode, doc.body);
  await page.clock.tick(2000);
  page.eval('ovToast("<b>第二条</b>")');
  assert.equal(doc.querySelectorAll('.toast').length, 1);
  assert.equal(el.querySelector('.ok').textContent, '✓');
  assert.equal(el.textContent, '✓<b>第二条</b>', 'the text is shown as text');
  assert.equal(el.querySelector('b'), null);
  await page.clock.tick(2399);
  assert.ok(el.classList.contains('show'), 'the second text gets its full time');
  await page.clock.tick(1);
  assert.ok(!el.classList.contains('show'));

  page.eval('ovToast("保存失败", 5000, "error")');
  assert.equal(el.querySelector('.ok'), null);
  assert.equal(el.querySelector('.err').textContent, '!');
  await page.clock.tick(4999);
  assert.ok(el.classList.contains('show'));
  await page.clock.tick(1);
  assert.ok(!el.classList.contains('show'));
  page.eval('ovToast("已复制")');
  assert.ok(el.querySelector('.ok') && !el.classList.contains('error'));
  page.close();
});

test('ovMenu builds one menu, shows its texts as text and closes on a press outside', async () => {
  const page = loadScripts(SCRIPTS);
  const doc = page.document;
  const anchor = doc.createElement('button');
  doc.body.appendChild(anchor);
  page.window.anchor = anchor;
  page.eval(`var picked = [];
    var items = [{ label: "DeepL", value: "deepl", checked: true, note: "速度快" }, "-",
                 { label: "<i>Qwen</i>", value: "qwen" }];
    var first = ovMenu(anchor, items, function (v) { picked.push(v); });`);
  const first = page.eval('first');
  assert.equal(first.className, 'menu');
  assert.deepEqual([...first.children].map((c) => c.className || c.localName), ['button', 'msep', 'button']);
  const [deepl, , qwen] = first.children;
  assert.equal(deepl.type, 'button');
  assert.equal(deepl.querySelector('.ck').textContent, '✓');
  assert.equal(deepl.querySelector('.mnote').textContent, '速度快');
  assert.equal(qwen.querySelector('.ck').textContent, '');
  assert.equal(qwen.querySelector('i'), null, 'labels are text');
  assert.equal(qwen.textContent, '<i>Qwen</i>');
  assert.equal(first.style.position, 'fixed');

  const second = page.eval('ovMenu(anchor, items, function (v) { picked.push(v); })');
  assert.equal(first.isConnected, false, 'a second menu closes the first');
  await page.settle();
  second.dispatchEvent(new page.window.MouseEvent('mousedown', { bubbles: true }));
  assert.ok(second.isConnected, 'a press inside keeps it open');

  let bubbled = false;
  doc.body.addEventListener('click', () => { bubbled = true; });
  second.children[2].click();
  assert.deepEqual(page.json('picked'), ['qwen']);
  assert.equal(second.isConnected, false);
  assert.equal(bubbled, false, 'the click stops at the item');

  const third = page.eval('ovMenu(anchor, items, function () {})');
  await page.settle();
  doc.body.dispatchEvent(new page.window.MouseEvent('mousedown', { bubbles: true }));
  assert.equal(third.isConnected, false);
  page.close();
});

test('a menu closed by the next one or by ovCloseMenus leaves no press listener on the document', async () => {
  const page = loadScripts(SCRIPTS);
  const doc = page.document;
  const anchor = doc.createElement('button');
  doc.body.appendChild(anchor);
  page.window.anchor = anchor;
  // The press listeners the page holds on the document now.
  const listening = new Set();
  const add = doc.addEventListener.bind(doc);
  const remove = doc.removeEventListener.bind(doc);
  doc.addEventListener = (type, fn, options) => { if (type === 'mousedown') listening.add(fn); add(type, fn, options); };
  doc.removeEventListener = (type, fn, options) => { if (type === 'mousedown') listening.delete(fn); remove(type, fn, options); };

  page.eval('ovMenu(anchor, [{ label: "a", value: 1 }], function () {})');
  await page.settle();
  assert.equal(listening.size, 1);
  page.eval('ovMenu(anchor, [{ label: "b", value: 2 }], function () {})');
  await page.settle();
  assert.equal(listening.size, 1, 'the replaced menu took its listener along');
  page.eval('ovCloseMenus()');
  assert.equal(listening.size, 0);
  assert.equal(doc.querySelectorAll('.menu').length, 0);

  // Closed before its listener was added: none is added later.
  page.eval('ovMenu(anchor, [{ label: "c", value: 3 }], function () {}); ovCloseMenus()');
  await page.settle();
  assert.equal(listening.size, 0);
  page.close();
});

test('ovFollowTheme sets the dark class now and at every change of the preference', () => {
  const page = loadScripts(SCRIPTS, { dark: true });
  const root = page.document.documentElement;
  page.eval('ovFollowTheme()');
  assert.ok(root.classList.contains('dark'));
  page.setDark(false);
  assert.ok(!root.classList.contains('dark'));
  page.setDark(true);
  assert.ok(root.classList.contains('dark'));
  page.close();
});
