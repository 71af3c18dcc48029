'use strict';
// What the accessibility bus says about another application, asked the way the program
// asks it: through the program's own AT-SPI helper (orvanta-atspi-helper), one JSON line
// each way over a socket pair that becomes the helper's fd 3. A test waits for an
// application to be reachable here before it sends the input the program will inspect.
//
//   const a11y = startAccessibility();
//   await a11y.waitFocused(pid, (facts) => facts.password);
//   await a11y.stop();

const { spawn } = require('node:child_process');
const path = require('node:path');

const { waitFor, ROOT } = require('../support/program');

function helperPath() {
  if (process.env.OV_ATSPI_HELPER) return process.env.OV_ATSPI_HELPER;
  const dir = path.dirname(process.env.OV_BINARY || path.join(ROOT, 'build', 'testing', 'orvanta'));
  return path.join(dir, 'orvanta-atspi-helper');
}

class Accessibility {
  constructor() {
    // node makes each extra 'pipe' a socket pair: the helper's fd 3 is its end.
    this.child = spawn(helperPath(), ['--fd', '3'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => this.child.on('exit', resolve));
    this.socket = this.child.stdio[3];
    this.nextId = 1;
    this.pending = new Map();
    let buffer = '';
    this.socket.setEncoding('utf8');
    this.socket.on('data', (data) => {
      buffer += data;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const answer = JSON.parse(buffer.slice(0, nl));
        buffer = buffer.slice(nl + 1);
        const p = this.pending.get(answer.id);
        if (p) { this.pending.delete(answer.id); p.resolve(answer); }
      }
    });
    const fail = (e) => {
      this.error = e || new Error('the accessibility helper ended');
      for (const p of this.pending.values()) p.reject(this.error);
      this.pending.clear();
    };
    this.child.on('error', fail);
    this.socket.on('error', fail);
    this.socket.on('close', () => fail(this.error));
  }

  ask(op, fields = {}) {
    if (this.error) return Promise.reject(this.error);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.write(JSON.stringify({ id, op, ...fields }) + '\n');
    });
  }

  // The facts of the focused element of process `pid` (password, control_type, value,
  // selection), or null while it has none the bus can reach.
  async focused(pid) {
    const ready = await this.ask('ready');
    if (!ready.ok) return null;
    return (await this.ask('facts', { pid })).facts || null;
  }

  // Waits until the focused element of `pid` is reachable and `accept(facts)` holds.
  waitFocused(pid, accept = () => true, what = `process ${pid} to be reachable over accessibility`) {
    return waitFor(async () => {
      // A helper that could not start is no state to wait for.
      if (this.error) throw Object.assign(this.error, { fatal: true });
      const facts = await this.focused(pid);
      return facts && accept(facts) ? facts : null;
    }, { timeout: 30000, what }).catch((e) => { throw this.error || e; });
  }

  async stop() {
    this.socket.end();
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const done = await Promise.race([this.exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 3000))]);
      if (!done) { this.child.kill('SIGKILL'); await this.exited; }
    }
  }
}

function startAccessibility() { return new Accessibility(); }

module.exports = { startAccessibility };
