'use strict';
// The selection toolbar end to end: a drag over text in another application (our GTK
// fixture) shows the floating toolbar next to the selection without taking the focus
// from that application, and a press elsewhere hides it again.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const { startProgram, waitFor, ROOT } = require('./support/program');
const { startAccessibility } = require('./e2e-support/accessibility');

function fixturePath() {
  if (process.env.OV_FIXTURE) return process.env.OV_FIXTURE;
  const dir = path.dirname(process.env.OV_BINARY || path.join(ROOT, 'build', 'testing', 'orvanta'));
  return path.join(dir, 'tests', 'native', 'ov_fixture');
}

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { timeout: 5000 }).toString().trim();
}

// Starts the fixture with a multi-line text; answers its window id and the top-left corner
// of its client area. The caller ends it by its PID.
async function startFixture(t, title, text) {
  const child = spawn(fixturePath(), ['--title', title, '--area', text, '--focus', 'area'], { stdio: 'ignore' });
  t.after(() => child.kill());
  const a11y = startAccessibility();
  t.after(() => a11y.stop());
  const id = await waitFor(() => {
    try {
      return xdotool('search', '--name', `^${title}$`).split('\n')[0];
    } catch {
      return null;
    }
  }, { what: 'the fixture window' });
  await waitFor(() => {
    xdotool('windowactivate', id);
    return xdotool('getactivewindow') === id;
  }, { what: 'the fixture to be active' });
  // Its text view has the focus as the accessibility layer sees it: a selection is readable.
  await a11y.waitFocused(child.pid, (facts) => facts.value === 1, 'the fixture\'s text view over accessibility');
  const geometry = Object.fromEntries(xdotool('getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')));
  return { id, x: Number(geometry.X), y: Number(geometry.Y) };
}

// Where a floating window is on the screen, as its page sees it; a hidden overlay is parked
// far off the screen.
// A page's answer, or an error when the program has ended or the page does not answer.
async function ask(app, label, script) {
  if (app.child.exitCode !== null || app.child.signalCode !== null) {
    throw new Error(`the program ended: ${app.stderr.slice(-500)}`);
  }
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${label} did not answer`)), 15000); });
  try {
    return await Promise.race([app.eval(label, script), late]);
  } finally {
    clearTimeout(timer);
  }
}

async function placement(app, label) {
  const [x, y, w, h] = await ask(app, label, 'return [window.screenX, window.screenY, innerWidth, innerHeight]');
  return { x, y, w, h, shown: x > -10000 && y > -10000 };
}

// A left drag with motion events the hook sees (mousemove alone warps without any).
function drag(x, y, dx) {
  xdotool('mousemove', x, y);
  xdotool('mousemove_relative', '--', 1, 0);
  xdotool('mousedown', 1);
  for (let moved = 0; moved < dx; moved += 10) xdotool('mousemove_relative', '--', 10, 0);
  xdotool('mouseup', 1);
}

test('a drag selection shows the toolbar above it without taking the focus; a press elsewhere hides it', async (t) => {
  const fixture = await startFixture(t, 'ov-flow-selection', 'Hola amigo, como estas hoy? Espero que bien.');
  const app = await startProgram({ profile: 'flow-selection', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['toolbar', 'popup', 'phrases']);

  const startX = fixture.x + 6;
  const lineY = fixture.y + 52;  // the first line of the text view, below the entry
  drag(startX, lineY, 160);

  // Centred on the release point, 10 px above it (scale 1). The page may lay itself out
  // more than once, so the placement is awaited until it fits its latest size.
  const releaseX = startX + 161;
  const toolbar = await waitFor(async () => {
    const p = await placement(app, 'toolbar');
    return p.shown && p.x === releaseX - Math.trunc(p.w / 2) && p.y === lineY - p.h - 10 ? p : null;
  }, { what: 'the toolbar to show above the selection' });
  await app.screenshot('flow-selection-toolbar');
  assert.ok(toolbar.w > 0 && toolbar.h > 0);
  assert.strictEqual(xdotool('getactivewindow'), fixture.id, 'the fixture keeps the focus');

  xdotool('mousemove', fixture.x + 300, fixture.y + 250);
  xdotool('click', 1);
  await waitFor(async () => !(await placement(app, 'toolbar')).shown, { what: 'the toolbar to hide' });
});

test('the phrase hotkey opens the picker with the keyboard focus; cancelling gives the focus back', async (t) => {
  const fixture = await startFixture(t, 'ov-flow-phrase', 'Dear customer,');
  const app = await startProgram({ profile: 'flow-phrase', args: ['--autostart'] });
  t.after(() => app.stop());
  await app.waitForPages(['toolbar', 'popup', 'phrases']);
  // The setup registers the hotkeys before any page loads; the program reports none failed.
  assert.deepStrictEqual((await app.invoke('toolbar', 'hotkey_status', {})).failed, []);

  xdotool('key', 'ctrl+alt+p');
  // The picker is the one floating window that takes the keyboard.
  await waitFor(() => ask(app, 'phrases', 'return document.hasFocus()'), { what: 'the phrase picker to take the focus' });
  assert.notStrictEqual(xdotool('getactivewindow'), fixture.id);
  const picker = await placement(app, 'phrases');
  assert.deepStrictEqual([picker.w, picker.h], [484, 410]);

  await app.invoke('phrases', 'phrase_cancel', { refocus: true });
  await waitFor(() => xdotool('getactivewindow') === fixture.id, { what: 'the focus to return to the fixture' });
});
