'use strict';
// The page API over WebView2's one-way messages: the shell's page API script
// (src/platform/linux/page_api.js, shared by both shells) runs after the WebView2 channel
// (src/platform/windows/webview2_channel.js), each wrapped as the Windows shell wraps them,
// with a stand-in for window.chrome.webview that records what the page posts and lets the
// test answer as the native side does.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = path.join(__dirname, '..', '..');
const channel = fs.readFileSync(path.join(root, 'src/platform/windows/webview2_channel.js'), 'utf8');
const pageApi = fs.readFileSync(path.join(root, 'src/platform/linux/page_api.js'), 'utf8');

function page(label = 'toolbar') {
  const posted = [];
  const listeners = [];
  const webview = {
    postMessage: (text) => {
      assert.equal(typeof text, 'string', 'the channel posts text, which the shell reads as a string');
      posted.push(JSON.parse(text));
    },
    addEventListener: (type, fn) => { if (type === 'message') listeners.push(fn); },
  };
  const context = vm.createContext({
    console, atob, btoa, TextDecoder, URLSearchParams, ReadableStream, Promise, JSON, Map,
  });
  context.window = context;
  context.chrome = { webview };
  vm.runInContext(`(function () {\n${channel}\n})();\n(function (label) {\n${pageApi}\n})(${JSON.stringify(label)});`,
    context);
  const native = (message) => {
    const text = typeof message === 'string' ? message : JSON.stringify(message);
    for (const fn of listeners) fn({ data: text });
  };
  const answer = (q, a) => native({ k: 'answer', q, a });
  return { ot: context.OV_T, window: context, posted, native, answer };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

test('a call goes out numbered and its promise takes the answer of that number', async () => {
  const p = page();
  const first = p.ot.invoke('store_get', { defaults: null });
  const second = p.ot.invoke('app_info');
  assert.deepEqual(p.posted, [
    { q: 1, m: { k: 'invoke', cmd: 'store_get', args: { defaults: null } } },
    { q: 2, m: { k: 'invoke', cmd: 'app_info', args: {} } },
  ]);
  p.answer(2, { ok: true, value: { version: '0.3.0' } });
  p.answer(1, { ok: false, error: 'bad args' });
  assert.deepEqual(await second, { version: '0.3.0' });
  await assert.rejects(first, (e) => e === 'bad args');
  // An answer nobody waits for, and text that is not JSON, change nothing.
  p.answer(9, { ok: true, value: 1 });
  p.native('not json');
  const third = p.ot.invoke('x');
  p.answer(3, { ok: true, value: null });
  assert.equal(await third, null);
});

test('events reach the listeners of this page, and the label is the window the shell named', async () => {
  const p = page('popup');
  assert.equal(p.ot.window.getCurrent().label, 'popup');
  const got = [];
  const stop = await p.ot.event.listen('store:changed', (e) => got.push(e));
  p.native({ k: 'event', event: 'store:changed', payload: ['uiLang'] });
  p.native({ k: 'event', event: 'other', payload: 1 });
  stop();
  p.native({ k: 'event', event: 'store:changed', payload: ['late'] });
  assert.equal(JSON.stringify(got), JSON.stringify([{ event: 'store:changed', payload: ['uiLang'] }]));
  p.ot.event.emit('sync:now');
  assert.deepEqual(p.posted, [{ q: 1, m: { k: 'emit', event: 'sync:now', payload: null } }]);
});

test('a fetch is carried by the native side: head, body pieces and the end', async () => {
  const p = page();
  const pending = p.ot.http.fetch('https://api.example.com/v2/translate', {
    method: 'post', headers: { 'Content-Type': 'application/json' }, body: '{"a":1}',
  });
  assert.deepEqual(p.posted[0], {
    q: 1,
    m: { k: 'fetch', id: 1, url: 'https://api.example.com/v2/translate', method: 'POST',
      headers: [['Content-Type', 'application/json']], body: '{"a":1}' },
  });
  p.answer(1, { ok: true, value: null });
  await tick();
  p.native({ k: 'head', id: 1, status: 200, statusText: 'OK', headers: [['content-type', 'application/json']] });
  const response = await pending;
  assert.equal(response.status, 200);
  assert.equal(response.headers.get('Content-Type'), 'application/json');
  p.native({ k: 'chunk', id: 1, data: Buffer.from('{"ok":').toString('base64') });
  p.native({ k: 'chunk', id: 1, data: Buffer.from('1}').toString('base64') });
  p.native({ k: 'done', id: 1, error: '' });
  assert.deepEqual(JSON.parse(JSON.stringify(await response.json())), { ok: 1 });

  // Refused by the facility: the page's fetch fails as a network error does.
  const refused = p.ot.http.fetch('https://elsewhere.example/');
  p.answer(2, { ok: false, error: 'url not allowed' });
  await assert.rejects(refused, (e) => e.name === 'TypeError' && /url not allowed/.test(e.message));
});

test('the channel is the page API\'s only way out and cannot be replaced by a page script', () => {
  const p = page();
  const before = p.window.webkit.messageHandlers.ov;
  assert.throws(() => { p.window.webkit = {}; });
  assert.equal(p.window.webkit.messageHandlers.ov, before);
  assert.ok(Object.isFrozen(before));
});

test('without WebView2 the channel stays away and defines nothing', () => {
  const context = vm.createContext({});
  context.window = context;
  vm.runInContext(`(function () {\n${channel}\n})();`, context);
  assert.equal(context.webkit, undefined);
});
