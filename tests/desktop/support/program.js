'use strict';
// Starts the real program (a testing build) in the current X session and talks to it over
// its test control socket. Every start gets fresh temporary, configuration and run-time
// folders, so tests never share state; `stop()` ends only the process it started.
//
//   const { startProgram } = require('./support/program');
//   const app = await startProgram({ profile: 'shell-basic' });
//   await app.waitForPages(['toolbar', 'popup', 'phrases']);
//   const title = await app.eval('toolbar', 'return document.title');
//   await app.stop();

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const OUTPUT = path.join(ROOT, 'test-output', 'desktop');

function binaryPath() {
  return process.env.OV_BINARY || path.join(ROOT, 'build', 'testing', 'orvanta');
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `fn` until it returns a truthy value (or resolves to one); fails after `timeout` ms.
async function waitFor(fn, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    await sleep(interval);
  }
}

class ControlClient {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    let buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', (data) => {
      buffer += data;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const msg = JSON.parse(line);
        const p = this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        if (msg.ok) p.resolve(msg.value);
        else p.reject(Object.assign(new Error(String(msg.error)), { value: msg.error }));
      }
    });
    const fail = () => {
      for (const p of this.pending.values()) p.reject(new Error('control channel closed'));
      this.pending.clear();
    };
    socket.on('close', fail);
    socket.on('error', fail);
  }

  request(op, fields = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.write(JSON.stringify({ id, op, ...fields }) + '\n');
    });
  }

  // A request line exactly as written (JSON.stringify could not repeat a member); it must
  // carry "id": id.
  requestText(id, text) {
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.write(text + '\n');
    });
  }

  close() {
    this.socket.destroy();
  }
}

function connect(socketPath) {
  return new Promise((resolve, reject) => {
    const s = net.createConnection(socketPath);
    s.once('connect', () => resolve(s));
    s.once('error', reject);
  });
}

class Program {
  constructor(child, dirs, profile) {
    this.child = child;
    this.dirs = dirs;
    this.profile = profile;
    this.stdout = '';
    this.stderr = '';
    child.stdout.on('data', (d) => { this.stdout += d; });
    child.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => resolve({ code, signal }));
    });
    this.control = null;
  }

  get pid() { return this.child.pid; }

  async connectControl(timeout = 15000) {
    const socket = await waitFor(async () => {
      if (this.child.exitCode !== null) throw new Error(`program exited early: ${this.stderr}`);
      if (!fs.existsSync(this.dirs.control)) return null;
      return connect(this.dirs.control);
    }, { timeout, what: 'the test control socket' });
    this.control = new ControlClient(socket);
  }

  // [{ label, uri, title, visible, mapped, focused, x, y, w, h }]
  windows() { return this.control.request('windows'); }

  // Runs `script` as the body of an async function in the window's page; answers its value.
  eval(label, script) { return this.control.request('eval', { window: label, script }); }

  // Calls a command as if the window's page had invoked it.
  invoke(label, command, args = {}) { return this.control.request('invoke', { window: label, command, args }); }

  // A window operation of the shell: action is show_no_activate, show_focused,
  // show_focused_at, hide, move, resize (x, y, w, h in physical pixels), set_interactive
  // (on), set_title (title) or close (the window manager's close request).
  windowOp(label, action, fields = {}) { return this.control.request('window', { window: label, action, ...fields }); }

  // A native event to one window, or to every window when label is null.
  emit(label, event, payload) {
    return this.control.request('emit', label ? { window: label, event, payload } : { event, payload });
  }

  // { toolbar, popup }: the floating windows whose presses the mouse hook catches now.
  grabs() { return this.control.request('grabs'); }

  tray() { return this.control.request('tray'); }
  trayMenu(item) { return this.control.request('tray_menu', { item }); }
  trayClick() { return this.control.request('tray_click'); }
  // HTTP requests the program still holds; none once every fetch ended or was cancelled.
  async liveRequests() { return (await this.control.request('http')).live; }

  async window(label) {
    return (await this.windows()).find((w) => w.label === label);
  }

  // Waits until each window exists and its page has finished loading its scripts.
  async waitForPages(labels, timeout = 20000) {
    for (const label of labels) {
      await waitFor(async () => {
        const w = await this.window(label);
        if (!w) return false;
        return (await this.eval(label, 'return document.readyState === "complete" && typeof OV_T === "object"')) === true;
      }, { timeout, what: `the page of ${label}` });
    }
  }

  // A screenshot of the whole screen into test-output/desktop/<name>.png (for people to look at).
  async screenshot(name) {
    fs.mkdirSync(OUTPUT, { recursive: true });
    const file = path.join(OUTPUT, `${name}.png`);
    await new Promise((resolve) => {
      const p = spawn('import', ['-window', 'root', file], { stdio: 'ignore' });
      p.on('exit', resolve);
      p.on('error', resolve);
    });
    return file;
  }

  // Ends the program if it still runs (only this process) and removes its folders.
  async stop() {
    if (this.control) this.control.close();
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
      const done = await Promise.race([this.exited, sleep(5000).then(() => null)]);
      if (!done) this.child.kill('SIGKILL');
      await this.exited;
    }
    fs.rmSync(this.dirs.root, { recursive: true, force: true });
  }
}

function makeDirs() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'ov-desktop-'));
  const dirs = {
    root,
    tmp: path.join(root, 'tmp'),
    config: path.join(root, 'config'),
    runtime: path.join(root, 'run'),
    control: path.join(root, 'control.sock'),
  };
  for (const d of [dirs.tmp, dirs.config, dirs.runtime]) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  return dirs;
}

// Starts the program. `profile`: the OV_TEST_PROFILE value (null: none, then the control
// channel is off too). `env`: extra variables. `args`: command-line arguments. `dirs`: share
// the folders of an earlier start (for a second start in the same session).
async function startProgram({ profile = 'desktop', env = {}, args = [], dirs = null, control = true } = {}) {
  const own = dirs || makeDirs();
  const childEnv = { ...process.env, TMPDIR: own.tmp, XDG_CONFIG_HOME: own.config, XDG_RUNTIME_DIR: own.runtime, ...env };
  delete childEnv.OV_TEST_PROFILE;
  delete childEnv.OV_TEST_CONTROL;
  if (profile) {
    childEnv.OV_TEST_PROFILE = profile;
    if (control) childEnv.OV_TEST_CONTROL = own.control;
  }
  const child = spawn(binaryPath(), args, { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const program = new Program(child, own, profile);
  if (profile && control) {
    try {
      await program.connectControl();
    } catch (e) {
      await program.stop();
      throw e;
    }
  }
  return program;
}

// The data folder of a test profile started with `dirs`.
function profileFolder(dirs, profile) {
  return path.join(dirs.tmp, 'orvanta-test-profiles', profile);
}

module.exports = { startProgram, waitFor, sleep, profileFolder, makeDirs, binaryPath, ROOT, OUTPUT };
