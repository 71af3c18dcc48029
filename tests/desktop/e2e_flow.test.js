'use strict';
// The watcher, the summon hotkey, the guarded write-back and the hotkey registration in the
// X session, against mousepad (an application nobody here wrote).
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, xdo, waitFor, clipboardText, setClipboardText, DEADLINE } = require('./e2e-support/session');
const { startProgram } = require('./support/program');

const LINE = 'Hello world from the customer, please send the price list.';
const DOCUMENT = Array(14).fill(LINE).join('\n') + '\n';
const SELECTED = 'Hello world';

async function selectInPad(road, pad) {
  const release = await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  await road.waitShown('toolbar');
  return release;
}

// mousepad's whole text, copied the way a user would: a marker goes on the clipboard
// first, so the copy is seen to have landed when the marker is gone.
async function wholeText() {
  const marker = `marker ${Date.now()}`;
  const holder = await setClipboardText(marker);
  try {
    await waitFor(async () => (await clipboardText()) === marker, { timeout: DEADLINE, what: 'the marker on the clipboard' });
    await xdo('key', '--clearmodifiers', 'ctrl+a', 'ctrl+c');
    const copied = await waitFor(async () => { const t = await clipboardText(); return t !== marker && t; },
      { timeout: DEADLINE, what: 'mousepad\'s copy on the clipboard' });
    return copied.trimEnd();
  } finally {
    holder.kill();
  }
}

// The toolbar, once shown, until it hides by itself; the time between the two. Any input
// that hid it earlier than its 8 s idle rule shows as a short time.
async function shownUntilIdle(road) {
  await road.waitShown('toolbar');
  const shownAt = Date.now();
  await road.waitHidden('toolbar', 8000 + DEADLINE);
  return Date.now() - shownAt;
}

test('the toolbar hides on keyboard input, and by itself once it was left alone for 8 s', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-idle' });
  const pad = await road.mousepad(DOCUMENT);

  await selectInPad(road, pad);
  await xdo('key', 'Right');
  await road.waitHidden('toolbar');

  await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  // The pointer leaves the selection, but not onto the toolbar: a move hides nothing.
  await xdo('mousemove_relative', '--', '0', '150');
  const shown = await shownUntilIdle(road);
  // Measured from when the test saw it shown, so a little under the program's 8 s.
  assert.ok(shown >= 7000, `hidden by itself after ${shown} ms, not at once`);
});

test('the summon hotkey shows the toolbar at the cursor for a keyboard selection, and it stays', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-summon' });
  const pad = await road.mousepad(DOCUMENT);
  await pad.activate();
  // A selection made with the keyboard: no mouse gesture offers the toolbar. mousepad has
  // taken the keys once the accessibility layer reports the selection.
  await xdo('key', '--clearmodifiers', 'ctrl+Home', 'shift+ctrl+Right', 'shift+ctrl+Right');
  await pad.reachable((facts) => (facts.selection || []).join('').trim() === 'Hello world', 'the keyboard selection in mousepad');
  assert.equal((await road.window('toolbar')).visible, false);

  await xdo('mousemove', '--sync', 640, 500);
  await xdo('key', '--clearmodifiers', 'ctrl+alt+q');
  const toolbar = await road.waitShown('toolbar');
  assert.ok(toolbar.x <= 640 && 640 <= toolbar.x + toolbar.w, `toolbar ${JSON.stringify(toolbar)} centred on the cursor`);
  assert.ok(toolbar.y + toolbar.h <= 500, 'above the cursor');
  await road.screenshot('summon');
  // The hotkey's own modifiers are released right after it fires: that is no typing, so the
  // toolbar stays until its idle rule hides it.
  const shown = await shownUntilIdle(road);
  assert.ok(shown >= 7000, `the released modifiers did not hide it (hidden after ${shown} ms)`);
});

test('replace_selection with the expected text replaces the selection in mousepad; undo_replace brings it back', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-replace' });
  const pad = await road.mousepad(DOCUMENT);
  await selectInPad(road, pad);
  await road.pressButton('toolbar', '翻译');
  await road.popupText((text) => text.includes(`[ZH-HANS] ${SELECTED}`), 'the translation');

  // Another text than the one selected: nothing is written.
  assert.equal(await road.app.invoke('popup', 'replace_selection', { text: 'Bonjour', expected: 'Hello there' }).catch((e) => e.message), 'changed');
  assert.equal(await road.app.invoke('popup', 'replace_selection', { text: 'Bonjour', expected: SELECTED }), null);
  const lines = (await wholeText()).split('\n');
  assert.deepEqual(lines.filter((l) => l !== LINE), [LINE.replace(SELECTED, 'Bonjour')], 'one row changed, and only the selection in it');
  assert.equal(lines.length, 14);

  // The select-all of the copy above is dropped first; then the replacement is undone.
  await xdo('key', 'Right');
  await pad.reachable((facts) => (facts.selection || ['x']).join('') === '', 'the select-all to be dropped');
  assert.equal(await road.app.invoke('popup', 'undo_replace', {}), null);
  let text = '';
  await waitFor(async () => (text = await wholeText()) === DOCUMENT.trimEnd(),
    { timeout: DEADLINE, what: 'the undo in mousepad' }).catch((e) => { throw new Error(`${e.message}; mousepad holds ${JSON.stringify(text)}`); });
});

test('a hotkey another program holds is reported as failed', async (t) => {
  const holder = await startProgram({ profile: 'e2e-hotkey-holder', args: ['--autostart'] });
  t.after(() => holder.stop());
  await holder.waitForPages(['toolbar']);
  assert.deepEqual((await holder.invoke('toolbar', 'hotkey_status', {})).failed, []);

  const road = await startRoad(t, { profile: 'e2e-hotkey-second' });
  const status = await waitFor(async () => {
    const s = await road.app.invoke('toolbar', 'hotkey_status', {});
    return s.failed.length ? s : null;
  }, { what: 'the failed hotkeys' });
  assert.deepEqual([...status.failed].sort(), ['Ctrl+Alt+P', 'Ctrl+Alt+Q', 'Ctrl+Alt+T']);
  assert.deepEqual(status.keys, { summon: 'Ctrl+Alt+Q', input: 'Ctrl+Alt+T', phrase: 'Ctrl+Alt+P' });
});
