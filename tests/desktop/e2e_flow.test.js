'use strict';
// The watcher, the summon hotkey, the guarded write-back and the hotkey registration in the
// X session, against mousepad (an application nobody here wrote).
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, xdo, sleep, waitFor, clipboardText } = require('./e2e-support/session');
const { startProgram } = require('./support/program');

const LINE = 'Hello world from the customer, please send the price list.';
const DOCUMENT = Array(14).fill(LINE).join('\n') + '\n';
const SELECTED = 'Hello world';

async function selectInPad(road, pad) {
  const release = await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  await road.waitShown('toolbar');
  return release;
}

// mousepad's whole text, copied the way a user would.
async function wholeText() {
  await xdo('key', '--clearmodifiers', 'ctrl+a', 'ctrl+c');
  await sleep(300);
  return (await clipboardText()).trimEnd();
}

test('the toolbar hides on keyboard input, and by itself once it was left alone for 8 s', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-idle' });
  const pad = await road.mousepad(DOCUMENT);

  await selectInPad(road, pad);
  await xdo('key', 'Right');
  await road.waitHidden('toolbar', 5000);

  const release = await selectInPad(road, pad);
  // The pointer leaves the selection, but not onto the toolbar.
  await xdo('mousemove_relative', '--', '0', '150');
  await sleep(3000);
  assert.equal((await road.window('toolbar')).visible, true, 'still shown 3 s after it appeared');
  await road.waitHidden('toolbar', 15000);
  assert.ok(release);
});

test('the summon hotkey shows the toolbar at the cursor for a keyboard selection, and it stays', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-summon' });
  const pad = await road.mousepad(DOCUMENT);
  await pad.activate();
  // A selection made with the keyboard: no mouse gesture offers the toolbar.
  await xdo('key', '--clearmodifiers', 'ctrl+Home', 'shift+ctrl+Right', 'shift+ctrl+Right');
  await sleep(300);
  assert.equal((await road.window('toolbar')).visible, false);

  await xdo('mousemove', 640, 500);
  await xdo('key', '--clearmodifiers', 'ctrl+alt+q');
  const toolbar = await road.waitShown('toolbar');
  assert.ok(toolbar.x <= 640 && 640 <= toolbar.x + toolbar.w, `toolbar ${JSON.stringify(toolbar)} centred on the cursor`);
  assert.ok(toolbar.y + toolbar.h <= 500, 'above the cursor');
  await sleep(1500);
  assert.equal((await road.window('toolbar')).visible, true, 'the released modifiers did not hide it');
  await road.screenshot('summon');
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
  assert.equal(await road.app.invoke('popup', 'undo_replace', {}), null);
  await sleep(300);
  assert.equal(await wholeText(), DOCUMENT.trimEnd());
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
