'use strict';
// The real program in the X session: its windows and pages, the page API (commands,
// events, HTTP), the page security policy, the single-instance hand-over and quitting.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const path = require('node:path');

const { startProgram, waitFor, makeDirs } = require('./support/program');
const { makeTestCa } = require('../standins/tls');

const FLOATING = ['toolbar', 'popup', 'phrases'];

test('starts under a test profile with three hidden floating windows whose pages loaded', async (t) => {
  const app = await startProgram({ profile: 'shell-start' });
  t.after(() => app.stop());
  await app.waitForPages([...FLOATING, 'settings']);
  const windows = await app.windows();
  for (const label of FLOATING) {
    const w = windows.find((x) => x.label === label);
    assert.equal(w.visible, false, `${label} is hidden`);
    assert.equal(w.uri, `ov://app/${label}.html`);
  }
  const sizes = Object.fromEntries(windows.map((w) => [w.label, [w.w, w.h]]));
  assert.deepEqual(sizes.toolbar, [420, 60]);
  assert.deepEqual(sizes.popup, [372, 200]);
  // No translation key yet: the settings window opens at start, focused.
  const settings = windows.find((x) => x.label === 'settings');
  assert.equal(settings.visible, true);
  assert.deepEqual([settings.w, settings.h], [900, 640]);
  // The page titles its window in the interface language (English under the test session's locale).
  await waitFor(() => app.eval('settings', 'return typeof ovSettings === "object" && document.title === tr("Orvanta 设置")'), { what: 'the settings title' });
  assert.match(await app.eval('settings', 'return document.title'), /^Orvanta (设置|Settings)$/);
  assert.equal(await app.eval('popup', 'return OV_T.window.getCurrent().label'), 'popup');
  assert.equal(await app.eval('toolbar', 'return typeof OV_ENDPOINTS === "object" && Object.isFrozen(OV_ENDPOINTS)'), true);
  await app.screenshot('shell-start');
});

test('a hidden toolbar page still gets animation frames and resize observations', async (t) => {
  const app = await startProgram({ profile: 'shell-frames', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['toolbar']);
  const ran = await app.eval('toolbar', `
    const frame = new Promise((resolve) => requestAnimationFrame(() => resolve('frame')));
    const observed = new Promise((resolve) => {
      const box = document.createElement('div');
      box.style.width = '10px';
      document.body.appendChild(box);
      new ResizeObserver(() => resolve('observed')).observe(box);
      setTimeout(() => { box.style.width = '20px'; }, 50);
    });
    const late = new Promise((resolve) => setTimeout(() => resolve('timeout'), 3000));
    return [await Promise.race([frame, late]), await Promise.race([observed, late])];`);
  assert.deepEqual(ran, ['frame', 'observed']);
  const windows = await app.windows();
  assert.equal(windows.find((w) => w.label === 'toolbar').visible, false);
  assert.equal(windows.some((w) => w.label === 'settings'), false, 'no settings window when started at login');
});

test('page events reach every window; an event before a listener is lost', async (t) => {
  const app = await startProgram({ profile: 'shell-events', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(FLOATING);
  await app.eval('popup', 'await OV_T.event.emit("sync:now", {early: true})');
  for (const label of FLOATING) {
    await app.eval(label, 'window.__got = []; await OV_T.event.listen("sync:now", (e) => window.__got.push(e))');
  }
  const unlisten = await app.eval('phrases', `
    const off = await OV_T.event.listen("other", () => {});
    return typeof off`);
  assert.equal(unlisten, 'function');
  await app.eval('toolbar', 'await OV_T.event.emit("sync:now", {n: 1})');
  for (const label of FLOATING) {
    const got = await waitFor(() => app.eval(label, 'return window.__got.length ? window.__got : null'), { what: label });
    assert.deepEqual(got, [{ event: 'sync:now', payload: { n: 1 } }], label);
  }
});

test('an unknown command is refused, and the calling window is the one the shell knows', async (t) => {
  const app = await startProgram({ profile: 'shell-invoke', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['popup']);
  const refused = await app.eval('popup', `
    try { await OV_T.invoke("no_such_command", {}); return "resolved"; }
    catch (e) { return typeof e === "string" ? e : "not a string: " + e; }`);
  assert.match(refused, /no_such_command/);
});

test('inline scripts are blocked by the page security policy', async (t) => {
  const app = await startProgram({ profile: 'shell-csp', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['toolbar']);
  const result = await app.eval('toolbar', `
    window.__inline = false;
    const violation = new Promise((resolve) =>
      document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true }));
    const s = document.createElement('script');
    s.textContent = 'window.__inline = true';
    document.body.appendChild(s);
    const directive = await Promise.race([violation, new Promise((r) => setTimeout(() => r('none'), 2000))]);
    return { ran: window.__inline, directive };`);
  assert.equal(result.ran, false);
  assert.match(result.directive, /script-src/);
});

// A loopback HTTPS server with a test CA, and the program's services pointed at it.
async function httpsFixture(t) {
  const ca = makeTestCa();
  t.after(() => fs.rmSync(ca.dir, { recursive: true, force: true }));
  const seen = [];
  let stallRelease = null;
  const server = https.createServer({ key: ca.key, cert: ca.cert }, (req, res) => {
    seen.push(req.url);
    if (req.url === '/drip') {
      res.writeHead(200, { 'content-type': 'text/plain', 'x-test': 'yes' });
      let i = 0;
      const timer = setInterval(() => {
        res.write(`part${i};`);
        if (++i === 3) { clearInterval(timer); res.end(); }
      }, 150);
    } else if (req.url === '/stall') {
      res.writeHead(200, { 'content-type': 'text/plain' });
      res.write('first;');
      stallRelease = () => res.end('never;');
      req.on('close', () => seen.push('closed /stall'));
    } else if (req.url === '/reset') {
      // The connection breaks in the middle of the body.
      res.writeHead(200, { 'content-type': 'text/plain' });
      res.write('half;');
      setTimeout(() => res.socket.destroy(), 100);
    } else if (req.url === '/short') {
      // The body ends before the length the head announced.
      res.writeHead(200, { 'content-type': 'text/plain', 'content-length': '100' });
      res.write('ten bytes;');
      setTimeout(() => res.socket.end(), 100);
    } else if (req.url === '/redirect') {
      res.writeHead(302, { location: '/drip' });
      res.end();
    } else if (req.url === '/json') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        res.writeHead(201, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ method: req.method, body, type: req.headers['content-type'], auth: req.headers.authorization }));
      });
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { if (stallRelease) stallRelease(); server.close(); });
  const base = `https://127.0.0.1:${server.address().port}`;
  const dirs = makeDirs();
  const services = path.join(dirs.root, 'services.json');
  // A port where nobody listens, for an allowed request that cannot connect.
  const probe = http.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const closed = `https://127.0.0.1:${probe.address().port}`;
  await new Promise((resolve) => probe.close(resolve));
  // A server whose certificate comes from a CA the program does not trust.
  const stranger = makeTestCa();
  t.after(() => fs.rmSync(stranger.dir, { recursive: true, force: true }));
  const untrustedSeen = [];
  const untrustedServer = https.createServer({ key: stranger.key, cert: stranger.cert }, (req, res) => {
    untrustedSeen.push(req.url);
    res.end('secret');
  });
  await new Promise((resolve) => untrustedServer.listen(0, '127.0.0.1', resolve));
  t.after(() => untrustedServer.close());
  const untrusted = `https://127.0.0.1:${untrustedServer.address().port}`;
  fs.writeFileSync(services, JSON.stringify({ deepseek: base, 'dashscope-cn': closed, deepl: untrusted }));
  return { base, closed, untrusted, untrustedSeen, seen, dirs, env: { OV_TEST_SERVICES: services, OV_TEST_CA: ca.caPath } };
}

test('http.fetch streams, refuses URLs outside the allow-list and cancels mid-body', async (t) => {
  const fx = await httpsFixture(t);
  const app = await startProgram({ profile: 'shell-http', args: ['--autostart'], env: fx.env, dirs: fx.dirs });
  t.after(() => app.stop());
  await app.waitForPages(['popup']);

  const streamed = await app.eval('popup', `
    const res = await OV_T.http.fetch(${JSON.stringify(fx.base + '/drip')});
    const reader = res.body.getReader();
    const parts = [];
    const decoder = new TextDecoder();
    for (;;) { const { done, value } = await reader.read(); if (done) break; parts.push(decoder.decode(value)); }
    return { status: res.status, ok: res.ok, header: res.headers.get('X-Test'), parts };`);
  assert.equal(streamed.status, 200);
  assert.equal(streamed.ok, true);
  assert.equal(streamed.header, 'yes');
  assert.equal(streamed.parts.join(''), 'part0;part1;part2;');
  assert.ok(streamed.parts.length >= 2, `chunks arrive as they come: ${JSON.stringify(streamed.parts)}`);

  const posted = await app.eval('popup', `
    const res = await OV_T.http.fetch(${JSON.stringify(fx.base + '/json')}, {
      method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: 'Bearer k' }, body: '{"a":1}' });
    return { status: res.status, ok: res.ok, body: await res.json() };`);
  assert.deepEqual(posted, { status: 201, ok: true, body: { method: 'POST', body: '{"a":1}', type: 'application/json', auth: 'Bearer k' } });

  const redirect = await app.eval('popup', `
    const res = await OV_T.http.fetch(${JSON.stringify(fx.base + '/redirect')});
    return { status: res.status, location: res.headers.get('location') };`);
  assert.deepEqual(redirect, { status: 302, location: '/drip' }, 'redirects are not followed');

  const unreachable = await app.eval('popup', `
    try { await OV_T.http.fetch(${JSON.stringify(fx.closed + '/x')}); return 'fetched'; }
    catch (e) { return e.name + ': ' + e.message; }`);
  assert.match(unreachable, /^TypeError: /, 'a network failure rejects');

  // Answers that break off, and a server the program must not trust.
  const broken = await app.eval('popup', `
    const out = {};
    for (const p of ['/reset', '/short']) {
      try { const res = await OV_T.http.fetch(${JSON.stringify(fx.base)} + p); await res.text(); out[p] = 'read'; }
      catch (e) { out[p] = e.name; }
    }
    try { await OV_T.http.fetch(${JSON.stringify(fx.untrusted + '/v2/translate')}); out.untrusted = 'fetched'; }
    catch (e) { out.untrusted = e.name + ': ' + e.message; }
    return out;`);
  assert.deepEqual({ reset: broken['/reset'], short: broken['/short'] }, { reset: 'TypeError', short: 'TypeError' });
  assert.match(broken.untrusted, /^TypeError: .*(certificate|SSL)/i);
  assert.deepEqual(fx.untrustedSeen, [], 'no request reached the untrusted server');

  const before = fx.seen.length;
  const refused = await app.eval('popup', `
    const urls = ['https://example.com/', ${JSON.stringify(fx.base.replace('https', 'http') + '/drip')},
                  'https://127.0.0.1:1/drip', ${JSON.stringify(fx.base + '@example.com/')}];
    const out = [];
    for (const u of urls) {
      try { await OV_T.http.fetch(u); out.push('fetched ' + u); } catch (e) { out.push(String(e.message || e)); }
    }
    return out;`);
  for (const message of refused) assert.match(message, /not allowed/);
  assert.equal(fx.seen.length, before, 'nothing was sent for refused URLs');

  const cancelled = await app.eval('popup', `
    const ctrl = new AbortController();
    const res = await OV_T.http.fetch(${JSON.stringify(fx.base + '/stall')}, { signal: ctrl.signal });
    const reader = res.body.getReader();
    const first = new TextDecoder().decode((await reader.read()).value);
    ctrl.abort();
    let after;
    try { await reader.read(); after = 'read on'; } catch (e) { after = 'rejected: ' + e.message; }
    let early;
    const ctrl2 = new AbortController();
    const p = OV_T.http.fetch(${JSON.stringify(fx.base + '/stall')}, { signal: ctrl2.signal });
    ctrl2.abort();
    try { await p; early = 'resolved'; } catch (e) { early = 'rejected'; }
    return { first, after, early };`);
  assert.equal(cancelled.first, 'first;');
  assert.match(cancelled.after, /^rejected/);
  assert.equal(cancelled.early, 'rejected');
  await waitFor(() => fx.seen.includes('closed /stall'), { what: 'the cancelled request to close its connection' });

  // Many fetches aborted at once, most before the HTTP worker ever started them: every one
  // of them is let go. A request still streaming is counted, so the count is real.
  await app.eval('popup', `
    window.__held = new AbortController();
    window.__heldRes = await OV_T.http.fetch(${JSON.stringify(fx.base + '/stall')}, { signal: window.__held.signal });
    return true;`);
  assert.equal(await app.liveRequests(), 1, 'the streaming request is held');
  const aborted = await app.eval('popup', `
    const all = [];
    for (let i = 0; i < 200; i++) {
      const ctrl = new AbortController();
      const p = OV_T.http.fetch(${JSON.stringify(fx.base + '/stall')}, { signal: ctrl.signal });
      ctrl.abort();
      all.push(p.then(() => 'resolved', () => 'rejected'));
    }
    window.__held.abort();
    return (await Promise.all(all)).filter((x) => x === 'rejected').length;`);
  assert.equal(aborted, 200);
  await waitFor(async () => (await app.liveRequests()) === 0, { what: 'every aborted request to be let go' });
});

test('a page message or control request with a member of the wrong type is refused, not fatal', async (t) => {
  const app = await startProgram({ profile: 'shell-bad-messages', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['popup']);
  const answers = await app.eval('popup', `
    const shapes = [
      { k: 'invoke', cmd: 5 }, { k: 'invoke' }, { k: 'invoke', cmd: 'store_get', args: 'x' },
      { k: 'invoke', cmd: 'store_get', args: [1] }, { k: 'emit', event: 7 }, { k: 'emit' },
      { k: 'fetch', id: 'a', url: 'https://x/' }, { k: 'fetch', id: 1, url: 5 },
      { k: 'fetch', id: 1, url: 'https://x/', method: 3 }, { k: 'fetch', id: 1, url: 'https://x/', body: {} },
      { k: 'fetch', id: 1, url: 'https://x/', headers: [['a', 1]] }, { k: 'fetch', id: 1, url: 'https://x/', headers: 'h' },
      { k: 'fetch', id: 1.5, url: 'https://x/' }, { k: 'cancel', id: {} }, { k: 'cancel' },
      { k: 'title', title: 9 }, { k: 7 }, { k: 'nope' }, 'text', 12, null, [],
    ];
    const out = [];
    for (const m of shapes) out.push(JSON.parse(await webkit.messageHandlers.ov.postMessage(m)));
    return out;`);
  assert.equal(answers.length, 22);
  for (const a of answers) {
    assert.equal(a.ok, false);
    assert.match(a.error, /^bad message/);
  }
  // The program lives on and answers.
  assert.equal(await app.eval('popup', 'return typeof (await OV_T.invoke("store_get", {defaults: null}))'), 'object');

  const refusals = [];
  for (const fields of [{ window: 5, script: 'return 1' }, { window: 'popup', script: ['x'] }]) {
    refusals.push(await app.control.request('eval', fields).then(() => 'ok', (e) => e.message));
  }
  refusals.push(await app.control.request('window', { window: 'toolbar', action: 'move', x: 'a', y: 1 }).then(() => 'ok', (e) => e.message));
  refusals.push(await app.control.request(7).then(() => 'ok', (e) => e.message));
  for (const r of refusals) assert.match(r, /^bad request: member/);
  assert.equal(await app.eval('popup', 'return 1 + 1'), 2);

  // The control channel reads a long line that arrives in many pieces, and many short ones
  // at once, and answers each.
  const long = 'x'.repeat(2 * 1024 * 1024);
  assert.equal(await app.eval('popup', `return ${JSON.stringify(long)}.length`), long.length);
  const pids = await Promise.all(Array.from({ length: 300 }, () => app.control.request('pid')));
  assert.equal(new Set(pids).size, 1);
});

test('a page of another origin cannot call the program, and navigation away is refused', async (t) => {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!DOCTYPE html><title>elsewhere</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const foreign = `http://127.0.0.1:${server.address().port}/`;

  const app = await startProgram({ profile: 'shell-origin', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['phrases']);

  await app.eval('phrases', `location.href = ${JSON.stringify(foreign + '?refused')}; return true`);
  assert.equal(await app.eval('phrases', 'return location.href'), 'ov://app/phrases.html');

  // The shell's own load comes after the refused one; once it shows, the refused one was
  // decided, and the server is the witness that it never went out.
  await app.control.request('load_unchecked', { window: 'phrases', uri: foreign });
  await waitFor(async () => (await app.eval('phrases', 'return location.href')) === foreign, { what: 'the foreign page' });
  assert.ok(hits.includes('/'), 'the shell\'s own load reached the server');
  assert.deepEqual(hits.filter((h) => h.includes('refused')), [], 'the refused navigation never reached the server');
  const answer = await app.eval('phrases', `
    return { api: typeof OV_T,
             reply: JSON.parse(await webkit.messageHandlers.ov.postMessage({ k: 'invoke', cmd: 'store_get', args: { defaults: null } })) };`);
  assert.equal(answer.api, 'undefined', 'the page API is put only into our own pages');
  assert.equal(answer.reply.ok, false);
  assert.match(answer.reply.error, /not allowed/);
});

test('a second start hands over and exits 0; the first instance opens its settings window', async (t) => {
  const dirs = makeDirs();
  // No test profile: the single-instance guard is on. The control channel needs a profile,
  // so the first instance is watched through its window list on the X server.
  const first = await startProgram({ profile: null, args: ['--autostart'], dirs });
  t.after(() => first.stop());
  const sock = path.join(dirs.runtime, 'com.orvanta.desktop', 'instance.sock');
  await waitFor(() => fs.existsSync(sock), { what: 'the instance socket' });
  const mode = fs.statSync(path.dirname(sock)).mode & 0o777;
  assert.equal(mode, 0o700, 'the guard folder is private');

  // Its two overlays are mapped (parked off-screen) once its setup has run.
  await waitFor(() => xWindowsNamed('Orvanta', first.pid) >= 2, { what: 'the first instance to finish its setup' });
  const before = xWindowsNamed('Orvanta', first.pid);
  const second = await startProgram({ profile: null, dirs });
  const { code } = await second.exited;
  assert.equal(code, 0);
  assert.equal(first.child.exitCode, null, 'the first instance runs on');
  // The settings window (titled "Orvanta" until its page sets the title) is the one new window.
  await waitFor(() => xWindowsNamed('Orvanta', first.pid) > before, { what: 'the settings window of the first instance' });
  await first.screenshot('shell-second-start');
});

// The number of mapped X windows of one process with this title.
function xWindowsNamed(title, pid) {
  const { execFileSync } = require('node:child_process');
  try {
    const out = execFileSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`],
      { encoding: 'utf8' }).trim();
    return out ? out.split('\n').length : 0;
  } catch {
    return 0;
  }
}

test('the tray menu reflects the store and its quit item ends the program with 0', async (t) => {
  const app = await startProgram({ profile: 'shell-tray', args: ['--autostart'] });
  t.after(() => app.stop());
  const tray = await app.tray();
  assert.deepEqual(tray.items.map((i) => i.id), ['toggle', 'settings', 'quit']);
  assert.equal(tray.items[0].checked, true);
  assert.equal(typeof tray.tooltip, 'string');  // its text is the popup page's to set

  await app.trayClick();
  await waitFor(async () => (await app.window('settings'))?.visible, { what: 'the settings window from a left click' });

  await app.trayMenu('quit').catch(() => {});
  const { code } = await app.exited;
  assert.equal(code, 0);
});

test('overlays show without taking the focus; interactive ones and the picker take it', async (t) => {
  const app = await startProgram({ profile: 'shell-overlays' });
  t.after(() => app.stop());
  await app.waitForPages([...FLOATING, 'settings']);

  await app.windowOp('toolbar', 'show_no_activate', { x: 300, y: 200, w: 420, h: 60 });
  let toolbar = await waitFor(async () => {
    const w = await app.window('toolbar');
    return w.visible && w.x === 300 && w.y === 200 ? w : null;
  }, { what: 'the placed toolbar' });
  assert.deepEqual([toolbar.w, toolbar.h], [420, 60]);
  await app.screenshot('shell-overlay-toolbar');

  await app.windowOp('popup', 'show_no_activate', { x: 300, y: 280, w: 372, h: 200 });
  await app.windowOp('popup', 'set_interactive', { on: true });
  await waitFor(async () => (await app.window('popup')).focused, { what: 'the interactive popup to take the focus' });
  // The focus moved after the toolbar was shown: had the toolbar taken it, it would have
  // been focused before now, and its page would have seen it.
  assert.equal(await app.eval('toolbar', 'return document.hasFocus()'), false, 'the toolbar took no focus');
  const typed = await app.eval('popup', `
    const input = document.createElement('input');
    document.body.appendChild(input);
    input.focus();
    return document.activeElement === input && document.hasFocus();`);
  assert.equal(typed, true);
  // Hidden while still interactive, it leaves the screen all the same, and comes back where asked.
  await app.windowOp('popup', 'hide');
  await waitFor(async () => { const w = await app.window('popup'); return !w.visible && w.x < -10000; }, { what: 'the parked interactive popup' });
  await app.windowOp('popup', 'show_no_activate', { x: 320, y: 300, w: 372, h: 200 });
  await waitFor(async () => { const w = await app.window('popup'); return w.visible && w.x === 320 && w.y === 300; }, { what: 'the popup back' });
  await app.windowOp('popup', 'set_interactive', { on: false });
  await app.windowOp('popup', 'hide');
  await app.windowOp('toolbar', 'hide');
  await waitFor(async () => {
    const ws = await app.windows();
    return ws.filter((w) => w.label === 'popup' || w.label === 'toolbar').every((w) => !w.visible && w.mapped);
  }, { what: 'parked overlays' });

  await app.windowOp('phrases', 'show_focused_at', { x: 200, y: 150, w: 484, h: 410 });
  await waitFor(async () => (await app.window('phrases')).focused, { what: 'the focused phrase picker' });
  // The system's close request hides the picker instead of destroying it.
  await app.windowOp('phrases', 'close');
  const phrases = await waitFor(async () => {
    const w = await app.window('phrases');
    return w && !w.visible ? w : null;
  }, { what: 'the picker hidden by the close request' });
  assert.equal(phrases.uri, 'ov://app/phrases.html');

  await app.eval('settings', 'await OV_T.window.getCurrent().setTitle("Orvanta 设置")');
  assert.equal((await app.window('settings')).title, 'Orvanta 设置');
});

test('closing the settings window keeps the program; the next request makes a fresh one at its page', async (t) => {
  const app = await startProgram({ profile: 'shell-settings' });
  t.after(() => app.stop());
  await app.waitForPages(['settings', 'popup']);
  await app.windowOp('settings', 'close');
  await waitFor(async () => !(await app.window('settings')), { what: 'the settings window to close' });
  assert.equal(app.child.exitCode, null, 'the program runs on');

  await app.eval('popup', 'await OV_T.invoke("open_settings_window", {page: "com-pany"})');
  await waitFor(() => app.window('settings'), { what: 'a new settings window' });
  await app.waitForPages(['settings']);
  assert.equal((await app.window('settings')).uri, 'ov://app/settings.html#company');

  await app.eval('settings', 'window.__pages = []; await OV_T.event.listen("settings:page", (e) => window.__pages.push(e.payload))');
  await app.eval('popup', 'await OV_T.invoke("open_settings_window", {page: "com-pany"})');
  await app.eval('popup', 'await OV_T.invoke("open_settings_window", {page: null})');
  const pages = await waitFor(() => app.eval('settings', 'return window.__pages.length ? window.__pages : null'), { what: 'settings:page' });
  assert.deepEqual(pages, ['com-pany']);
  const wrong = await app.eval('popup', 'try { await OV_T.invoke("open_settings_window", {page: 3}); return "ok"; } catch (e) { return String(e); }');
  assert.match(wrong, /page/);
});

test('set_tray_labels replaces the menu texts and the tooltip', async (t) => {
  const app = await startProgram({ profile: 'shell-labels', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['popup']);
  // The popup page sends the texts of the interface language once it has read the settings;
  // let that happen first so it does not overwrite ours.
  await waitFor(async () => (await app.tray()).tooltip !== 'Orvanta', { what: 'the popup page\'s own tray labels' });
  await app.eval('popup', `await OV_T.invoke("set_tray_labels", {labels: {toggle: "Selection toolbar", settings: "Settings…", quit: "Quit", tooltip: "Orvanta — update 0.4"}})`);
  const tray = await app.tray();
  assert.deepEqual(tray.items.map((i) => i.text), ['Selection toolbar', 'Settings…', 'Quit']);
  assert.equal(tray.items[0].checked, true);
  assert.equal(tray.tooltip, 'Orvanta — update 0.4');
  const missing = await app.eval('popup', 'try { await OV_T.invoke("set_tray_labels", {labels: {toggle: "a", settings: "b", quit: "c"}}); return "ok"; } catch (e) { return String(e); }');
  assert.match(missing, /labels/);
  // A member given twice is an argument error too, not "the last one wins".
  const line = '{"id":900001,"op":"invoke","window":"popup","command":"set_tray_labels","args":{"labels":' +
    '{"toggle":"a","toggle":"b","settings":"s","quit":"q","tooltip":"twice"}}}';
  const twice = await app.control.requestText(900001, line).then(() => 'ok', (e) => e.message);
  assert.match(twice, /given twice/);
  assert.equal((await app.tray()).tooltip, 'Orvanta — update 0.4');
});

test('a page\'s store_set reaches the store and its files, and store:changed reaches every window', async (t) => {
  const app = await startProgram({ profile: 'shell-store' });
  t.after(() => app.stop());
  const all = [...FLOATING, 'settings'];
  await app.waitForPages(all);
  for (const label of all) {
    await app.eval(label, 'window.__changed = []; await OV_T.event.listen("store:changed", (e) => window.__changed.push(e.payload))');
  }
  assert.equal(await app.eval('popup', 'return await OV_T.invoke("store_set", {patch: {zShellTest: "z", aShellTest: 1}})'), null);
  for (const label of all) {
    const got = await waitFor(() => app.eval(label, 'return window.__changed.length ? window.__changed : null'), { what: label });
    assert.deepEqual(got, [['aShellTest', 'zShellTest']], label);
  }
  const read = await app.eval('toolbar', 'return await OV_T.invoke("store_get", {defaults: {zShellTest: "d", missing: 7}})');
  assert.deepEqual(read, { missing: 7, zShellTest: 'z' });
  const file = path.join(require('./support/program').profileFolder(app.dirs, 'shell-store'), 'settings.json');
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).zShellTest, 'z');

  // The tray's toggle goes through the same road, and its mark follows the store.
  await app.trayMenu('toggle');
  const toggled = await waitFor(() => app.eval('settings', 'return window.__changed.length > 1 ? window.__changed[1] : null'), { what: 'toggle notice' });
  assert.deepEqual(toggled, ['toolbarEnabled']);
  assert.equal((await app.tray()).items[0].checked, false);
  // A later change's notice is the sign that everything before it was announced.
  await app.eval('popup', 'await OV_T.invoke("store_set", {patch: {zShellTest: "after"}})');
  const notices = await waitFor(() => app.eval('settings', 'return window.__changed.length > 2 ? window.__changed : null'), { what: 'the later notice' });
  assert.deepEqual(notices.slice(1), [['toolbarEnabled'], ['zShellTest']], 'setting the mark does not toggle again');
  assert.equal(await app.eval('popup', 'return (await OV_T.invoke("store_get", {defaults: {toolbarEnabled: true}})).toolbarEnabled'), false);
});

test('a start that cannot be built stops with its message and creates nothing', async (t) => {
  const cases = [
    { name: 'no display', env: { DISPLAY: ':999' }, pattern: /^Orvanta 启动失败: / },
    { name: 'services override that is not loopback', services: { deepl: 'https://api.deepl.com' }, pattern: /^Orvanta 启动失败: / },
  ];
  for (const c of cases) {
    const dirs = makeDirs();
    const env = { ...c.env };
    if (c.services) {
      const file = path.join(dirs.root, 'services.json');
      fs.writeFileSync(file, JSON.stringify(c.services));
      env.OV_TEST_SERVICES = file;
    }
    const app = await startProgram({ profile: 'shell-fail', env, dirs, control: false });
    t.after(() => app.stop());
    const { code } = await app.exited;
    assert.notEqual(code, 0, c.name);
    assert.match(app.stderr.trim(), c.pattern, c.name);
    const profile = path.join(dirs.tmp, 'orvanta-test-profiles', 'shell-fail');
    assert.equal(fs.existsSync(path.join(profile, 'settings.json')), false, `${c.name}: nothing written`);
  }
});
