'use strict';
// OV_FETCH over a real loopback HTTPS connection, as the service stand-ins are reached.
const test = require('node:test');
const assert = require('node:assert/strict');
const https = require('node:https');
const { makeTestCa } = require('../standins/tls');
const { loadScripts } = require('./support/loader');

const BRIDGE = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js'];

let tls;
let server;
let origin;
const stalled = new Set();

test.before(async () => {
  tls = makeTestCa();
  server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      if (req.url === '/echo') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ method: req.method, auth: req.headers.authorization, body }));
      } else if (req.url === '/stream') {
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.write('data: one\n\n');
        setImmediate(() => { res.write('data: two\n\n'); res.end(); });
      } else if (req.url === '/stall') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.write('{"partial":');
        stalled.add(res);
      } else {
        res.writeHead(404);
        res.end('nope');
      }
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `https://127.0.0.1:${server.address().port}`;
});

test.after(() => {
  for (const res of stalled) res.destroy();
  server.close();
});

test('requests reach a loopback HTTPS service trusted through the extra CA', async () => {
  const page = loadScripts(BRIDGE, { network: { ca: tls.ca } });
  page.window.origin = origin;
  const echo = await page.eval(`OV_FETCH(origin + "/echo", {
    method: "POST", headers: { Authorization: "DeepL-Auth-Key k" }, body: "text=hi" }).then(function (r) { return r.json(); })`);
  assert.deepEqual(JSON.parse(JSON.stringify(echo)), { method: 'POST', auth: 'DeepL-Auth-Key k', body: 'text=hi' });

  const missing = await page.eval('OV_FETCH(origin + "/missing")');
  assert.equal(missing.status, 404);
  assert.equal(await missing.text(), 'nope');

  // The body streams through its reader.
  const text = await page.eval(`OV_FETCH(origin + "/stream").then(async function (r) {
    var reader = r.body.getReader(), dec = new TextDecoder(), out = "";
    for (;;) { var c = await reader.read(); if (c.done) return out; out += dec.decode(c.value, { stream: true }); }
  })`);
  assert.equal(text, 'data: one\n\ndata: two\n\n');
  page.close();
});

test('a service whose certificate is not trusted is refused', async () => {
  const page = loadScripts(BRIDGE, { network: {} });
  page.window.origin = origin;
  await assert.rejects(page.eval('OV_FETCH(origin + "/echo")'));
  page.close();
});

test('a time-out that strikes while the answer is read rejects json() with its reason', async () => {
  const page = loadScripts(BRIDGE, { network: { ca: tls.ca } });
  page.window.origin = origin;
  page.eval('var ctl = new AbortController()');
  const res = await page.eval('OV_FETCH(origin + "/stall", { signal: ctl.signal })');
  const reading = res.json().then(() => 'resolved', (e) => e);
  page.eval('ctl.abort(new DOMException("timed out", "TimeoutError"))');
  const err = await reading;
  assert.equal(err && err.name, 'TimeoutError');
  page.close();
});
