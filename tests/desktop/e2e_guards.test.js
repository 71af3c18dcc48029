'use strict';
// The guards of the write-back in the X session, against the GTK fixture: a password entry
// is never written into nor copied from, and a floating window closed by the window
// manager (Alt+F4) leaves nothing behind that a later render or write-back could use.
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, xdo, clipboardText, setClipboardText, waitClipboard, focusedWindow, waitFor, DEADLINE } = require('./e2e-support/session');

const TEXT = 'Hello world';

// The popup opened for the fixture's window: its entry's text selected and translated.
async function translateEntry(road, fixture) {
  await road.drag(fixture, 9, 15, 300);
  await road.waitShown('toolbar');
  await road.pressButton('toolbar', '翻译');
  await road.popupText((text) => text.includes(`[ZH-HANS] ${TEXT}`), 'the translation');
}

const refusal = (promise) => promise.then(() => 'ok', (e) => e.message);

test('a GTK password entry: replace_selection, replace_input and phrase_insert answer "password" and leave field and clipboard alone', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-password' });
  const fixture = await road.fixture({ entry: TEXT, password: 'hunter2' });
  await translateEntry(road, fixture);

  const user = await setClipboardText('the user\'s clipboard');
  t.after(() => user.kill());
  await waitClipboard('the user\'s clipboard');

  // The user moves into the password entry (no press: the popup stays open for the window).
  process.kill(fixture.pid, 'SIGUSR1');
  await waitFor(() => fixture.output.includes('password focused'), { timeout: DEADLINE, what: 'the fixture to focus its password entry' });
  await fixture.reachable((facts) => facts.password, 'the password entry focused over accessibility');

  assert.equal(await refusal(road.app.invoke('popup', 'replace_selection', { text: 'Bonjour', expected: null })), 'password');
  assert.equal(await refusal(road.app.invoke('popup', 'replace_input', { text: 'Bonjour' })), 'password');

  // The phrase picker opened from the password entry: the insertion is refused too.
  await xdo('key', '--clearmodifiers', 'ctrl+alt+p');
  await waitFor(async () => (await road.window('phrases')).focused, { timeout: DEADLINE, what: 'the phrase picker to take the focus' });
  assert.equal(await refusal(road.app.invoke('phrases', 'phrase_insert', { text: 'Best regards' })), 'password');
  await road.app.invoke('phrases', 'phrase_cancel', { refocus: true });

  assert.equal(fixture.field('password'), 'hunter2');
  assert.equal(fixture.field('entry'), TEXT);
  assert.equal(await clipboardText(), 'the user\'s clipboard');
});

test('Alt+F4 on the popup and on the phrase picker hides them and forgets them, as their own close does', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-close' });
  const fixture = await road.fixture({ entry: TEXT });
  const win = await fixture.window();
  await translateEntry(road, fixture);

  // A popup that takes the keyboard (a reply draft, a term form) is the one the window
  // manager can close.
  await road.app.invoke('popup', 'popup_interactive', { on: true });
  await waitFor(async () => (await road.window('popup')).focused, { timeout: DEADLINE, what: 'the popup to take the focus' });
  await xdo('key', 'alt+F4');
  await road.waitHidden('popup');
  // The card renders once more after the close: the popup is not shown again, and its
  // result no longer belongs to any window.
  assert.equal(await road.app.invoke('popup', 'popup_layout', { w: 372, h: 400 }), null);
  assert.equal((await road.window('popup')).visible, false, 'a layout after the close shows nothing');
  await fixture.activate();
  assert.equal(await refusal(road.app.invoke('popup', 'replace_selection', { text: 'Bonjour', expected: null })), 'window');
  assert.equal(fixture.field('entry'), TEXT);

  await xdo('key', '--clearmodifiers', 'ctrl+alt+p');
  await waitFor(async () => (await road.window('phrases')).focused, { timeout: DEADLINE, what: 'the phrase picker to take the focus' });
  await xdo('key', 'alt+F4');
  await road.waitHidden('phrases');
  await waitFor(async () => (await focusedWindow()) === win, { timeout: DEADLINE, what: 'the focus to return to the fixture' });
  assert.equal(await refusal(road.app.invoke('phrases', 'phrase_insert', { text: 'Best regards' })), 'no_target');
  assert.equal(fixture.field('entry'), TEXT);
});
