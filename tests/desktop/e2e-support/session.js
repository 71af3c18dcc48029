'use strict';
// The end-to-end road in the X session: the real program with the service stand-ins, the
// applications it works on (mousepad, the GTK fixture), and the user's mouse and keyboard
// through xdotool. Every helper is asynchronous, so the stand-ins that live in the test's
// own process keep answering while the test waits for the desktop.
//
//   const road = await startRoad(t, { profile: 'e2e-x', settings: { phraseHotkey: true } });
//   const pad = await road.mousepad('Hello world');
//   await road.drag(pad, 10, 12, 120);
//   await road.waitShown('toolbar');
//   await road.pressButton('toolbar', '翻译');

const { execFile, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { startProgram, waitFor, sleep, ROOT } = require('../support/program');
const { startStandins } = require('../../standins/server');
const { startAccessibility } = require('./accessibility');

// How long a state of the desktop may take to arrive: generous, because the machine the
// tests run on may be busy with other builds. Waits end as soon as the state is there.
const DEADLINE = 30000;

function fixturePath() {
  return process.env.OV_FIXTURE || path.join(ROOT, 'build', 'testing', 'tests', 'native', 'ov_fixture');
}

function run(cmd, args, { allowFail = false } = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { encoding: 'utf8', timeout: 20000 }, (err, stdout, stderr) => {
      if (err && !allowFail) reject(new Error(`${cmd} ${args.join(' ')}: ${stderr || err.message}`));
      else resolve(stdout.replace(/\n$/, ''));
    });
  });
}

const xdo = (...args) => run('xdotool', args.map(String));

// The client area of an X window on the screen.
async function geometry(win) {
  const out = await run('xwininfo', ['-id', String(win)]);
  const value = (label) => Number((out.match(new RegExp(`${label}:\\s*(-?\\d+)`)) || [])[1]);
  return { x: value('Absolute upper-left X'), y: value('Absolute upper-left Y'), w: value('Width'), h: value('Height') };
}

async function activate(win) {
  await run('xdotool', ['windowactivate', '--sync', String(win)], { allowFail: true });
  await run('xdotool', ['windowfocus', '--sync', String(win)], { allowFail: true });
}

// The X window under the pointer (a direct child of the root).
async function windowUnderPointer() {
  const out = await run('xdotool', ['getmouselocation', '--shell'], { allowFail: true });
  return (out.match(/WINDOW=(\d+)/) || [])[1] || null;
}

async function focusedWindow() {
  return run('xdotool', ['getwindowfocus'], { allowFail: true });
}

// The CLIPBOARD text as another application would paste it.
function clipboardText() {
  return run('xclip', ['-o', '-selection', 'clipboard'], { allowFail: true });
}

function setClipboardText(text) {
  return new Promise((resolve, reject) => {
    // xclip stays as the owner until someone else takes the clipboard; it ends by itself then.
    const p = spawn('xclip', ['-i', '-selection', 'clipboard', '-loops', '0'], { stdio: ['pipe', 'ignore', 'ignore'], detached: false });
    p.on('error', reject);
    p.stdin.end(text, () => resolve(p));
  });
}

// A program of the test (mousepad, the fixture), ended by its PID.
class Helper {
  constructor(child, dir) {
    this.child = child;
    this.dir = dir;
    this.output = '';
    child.stdout?.on('data', (d) => { this.output += d; });
    child.stderr?.on('data', (d) => { this.output += d; });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  get pid() { return this.child.pid; }

  // The visible X window of this process, found by its PID.
  async window() {
    if (!this.win) {
      this.win = await waitFor(async () => {
        const out = await run('xdotool', ['search', '--onlyvisible', '--pid', String(this.pid)], { allowFail: true });
        const ids = out.split('\n').filter(Boolean);
        return ids.length ? ids[ids.length - 1] : null;
      }, { what: `a window of process ${this.pid}` });
    }
    return this.win;
  }

  async activate() {
    const win = await this.window();
    await waitFor(async () => {
      if ((await focusedWindow()) === win || (await run('xdotool', ['getactivewindow'], { allowFail: true })) === win) return true;
      await activate(win);
      return false;
    }, { timeout: DEADLINE, what: `window ${win} to take the focus` });
    return win;
  }

  // Waits until the program's accessibility helper reaches this process's focused element
  // (and `accept(facts)` holds): only then does a selection or a hotkey find what it reads.
  async reachable(accept, what) {
    if (!this.a11y) this.a11y = startAccessibility();
    return this.a11y.waitFocused(this.pid, accept, what);
  }

  async stop() {
    if (this.a11y) await this.a11y.stop();
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
      const done = await Promise.race([this.exited.then(() => true), sleep(3000).then(() => false)]);
      if (!done) { this.child.kill('SIGKILL'); await this.exited; }
    }
    if (this.dir) fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// The GTK fixture (entry, text view, password entry); `field(name)` reads what it holds.
class Fixture extends Helper {
  constructor(child, dir) {
    super(child, dir);
    this.dump = path.join(dir, 'fields');
  }

  field(name) {
    try { return fs.readFileSync(`${this.dump}.${name}`, 'utf8'); } catch { return null; }
  }

  async waitField(name, expected, what) {
    return waitFor(() => this.field(name) === expected, { timeout: 15000, what: what || `the ${name} to hold ${JSON.stringify(expected)} (it holds ${JSON.stringify(this.field(name))})` });
  }
}

function helperDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

async function startFixture({ entry = '', area = '', password = '', focus = 'entry', title, name, cls, undo = false } = {}) {
  const dir = helperDir('ov-e2e-fixture-');
  const args = ['--dump', path.join(dir, 'fields'), '--entry', entry, '--area', area, '--password', password, '--focus', focus];
  if (title) args.push('--title', title);
  if (name) args.push('--name', name);
  if (cls) args.push('--class', cls);
  if (undo) args.push('--undo', 'on');
  const child = spawn(fixturePath(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const f = new Fixture(child, dir);
  await waitFor(() => f.output.includes('ready'), { timeout: DEADLINE, what: 'the fixture to start' });
  await f.activate();
  // GTK settles its focus a little after the window became active: wait until the focused
  // field is the one asked for, as the accessibility layer reports it.
  const wanted = focus === 'password' ? (facts) => facts.password : (facts) => !facts.password && facts.value === 1;
  await f.reachable(wanted, `the fixture's ${focus} to have the focus over accessibility`);
  return f;
}

// mousepad with a file holding `text`, with its own configuration folder (no restored
// session, no D-Bus service shared with another instance).
async function startMousepad(text) {
  const dir = helperDir('ov-e2e-mousepad-');
  const file = path.join(dir, 'note.txt');
  fs.writeFileSync(file, text);
  fs.mkdirSync(path.join(dir, 'config'));
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(dir, 'config'), XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache') };
  const child = spawn('mousepad', ['--disable-server', file], { stdio: ['ignore', 'pipe', 'pipe'], env });
  const m = new Helper(child, dir);
  m.file = file;
  await m.activate();
  // Its text view has the focus and the accessibility layer reaches it.
  await m.reachable((facts) => facts.value === 1, 'mousepad\'s text to have the focus over accessibility');
  return m;
}

// The screen rectangle of the first element of a page (CSS selector or a button's text).
async function elementCenter(app, label, { selector, text }) {
  const rect = await app.eval(label, `
    const sel = ${JSON.stringify(selector || 'button, [data-act]')};
    const want = ${JSON.stringify(text || null)};
    const all = Array.from(document.querySelectorAll(sel));
    const el = want === null ? all[0] : all.find((e) => (e.textContent || '').trim() === want || e.title === want);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, dpr: window.devicePixelRatio || 1 };`);
  if (!rect) return null;
  const w = await app.window(label);
  return { x: Math.round(w.x + rect.x * rect.dpr), y: Math.round(w.y + rect.y * rect.dpr) };
}

// Starts the stand-ins and the program with them, with `settings` stored before the test
// drives anything. Everything started is ended after the test, by its own handle.
async function startRoad(t, { profile, settings = {}, args = ['--autostart'], env = {} } = {}) {
  const standins = await startStandins();
  const dir = helperDir('ov-e2e-services-');
  const servicesFile = path.join(dir, 'services.json');
  fs.writeFileSync(servicesFile, JSON.stringify(standins.services));
  const helpers = [];
  let app = null;
  t.after(async () => {
    // What the program said, for the person looking at a failed run.
    if (process.env.OV_E2E_VERBOSE && app) {
      let log = '';
      try { log = fs.readFileSync(path.join(app.dirs.tmp, 'orvanta-debug.log'), 'utf8'); } catch { /* no log */ }
      console.log(`--- ${profile} stdout ---\n${app.stdout}\n--- stderr ---\n${app.stderr}\n--- debug log ---\n${log}`);
    }
    for (const h of helpers.reverse()) await h.stop();
    if (app) await app.stop();
    await standins.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  // OV_E2E_VERBOSE also turns on the program's debug log, printed after the test.
  const debug = process.env.OV_E2E_VERBOSE ? { OV_DEBUG: '1' } : {};
  app = await startProgram({ profile, args, env: { ...debug, ...env, OV_TEST_SERVICES: servicesFile, OV_TEST_CA: standins.caPath } });
  await app.waitForPages(['toolbar', 'popup', 'phrases']);
  // Chinese interface texts, as the buttons are named in the tests.
  const patch = { uiLang: 'zh', apiKey: 'e2e-key:fx', qwenKey: 'e2e-qwen-key', deepseekKey: 'e2e-ds-key', ...settings };
  await app.invoke('toolbar', 'store_set', { patch });

  const road = {
    app,
    standins,
    async fixture(opts) { const f = await startFixture(opts); helpers.push(f); return f; },
    async mousepad(text) { const m = await startMousepad(text); helpers.push(m); return m; },

    // A press-drag-release with the left button from (x0, y) to (x1, y), in the window's
    // client coordinates, moved in small relative steps at a hand's pace (a warp of the
    // pointer is no motion to the applications, and a whole drag within a millisecond is
    // no hand's: the desktop reports where the pointer is when it handles each event).
    async drag(helper, x0, y, x1) {
      const g = await geometry(await helper.window());
      await xdo('mousemove', '--sync', g.x + x0, g.y + y);
      const n = 6;
      const step = Math.trunc((x1 - x0) / n);
      const steps = ['mousedown', '1'];
      for (let i = 0; i < n; i++) steps.push('sleep', '0.05', 'mousemove_relative', '--', String(step), '0');
      steps.push('sleep', '0.05', 'mouseup', '1');
      await xdo(...steps);
      return { x: g.x + x0 + step * n, y: g.y + y };
    },

    async window(label) { return app.window(label); },
    // Shown means visible to the user: mapped and not parked off-screen.
    async waitShown(label, timeout = DEADLINE) {
      return waitFor(async () => { const w = await app.window(label); return w && w.visible ? w : null; }, { timeout, what: `the ${label} window to show` });
    },
    async waitHidden(label, timeout = DEADLINE) {
      return waitFor(async () => { const w = await app.window(label); return w && !w.visible; }, { timeout, what: `the ${label} window to hide` });
    },

    // Presses on an element of one of our pages with the real pointer. The toolbar and a
    // popup that is not interactive never take a press themselves: the program's mouse hook
    // catches it with a grab on the window, so the press waits until that grab is held.
    async pressOn(label, what) {
      const p = await waitFor(() => elementCenter(app, label, what), { timeout: DEADLINE, what: `${JSON.stringify(what)} in ${label}` });
      await xdo('mousemove', '--sync', p.x, p.y);
      const interactive = label === 'popup' && (await app.window('popup')).focused;
      if (label === 'toolbar' || (label === 'popup' && !interactive)) {
        await waitFor(async () => (await app.grabs())[label],
          { timeout: DEADLINE, what: `the mouse hook's grab on the ${label}` });
      }
      await xdo('click', '1');
      return p;
    },
    pressButton(label, text) { return this.pressOn(label, { text }); },

    // The text the popup shows as its result, once it is no longer loading.
    async popupText(predicate, what = 'the popup result') {
      let last = '';
      try {
        return await waitFor(async () => {
          last = await app.eval('popup', 'const card = document.getElementById("ov-popup"); return card ? card.innerText : ""');
          return predicate(last) ? last : null;
        }, { timeout: DEADLINE, what });
      } catch (e) {
        throw new Error(`${e.message}; the popup shows ${JSON.stringify(last)}`);
      }
    },

    async screenshot(name) { return app.screenshot(`e2e-${name}`); },
  };
  return road;
}

// Waits until another application pastes `expected` from the clipboard.
function waitClipboard(expected, what = `the clipboard to hold ${JSON.stringify(expected)}`) {
  let last = '';
  return waitFor(async () => { last = await clipboardText(); return last === expected; },
    { timeout: DEADLINE, what: `${what} (it holds ${JSON.stringify(last)})` });
}

module.exports = { startRoad, startFixture, startMousepad, xdo, run, geometry, activate, focusedWindow, clipboardText, setClipboardText, waitClipboard, windowUnderPointer, fixturePath, waitFor, sleep, DEADLINE };
