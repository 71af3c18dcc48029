'use strict';
// The selection road as a user walks it: select a customer's English text in mousepad by
// dragging, press "翻译" on the toolbar that appears above it, read the translation in the
// popup and press "复制". Presses on our windows go through the mouse hook and come back to
// the pages as toolbar:click and popup:click, so the focus never leaves mousepad.
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, setClipboardText, waitClipboard, focusedWindow } = require('./e2e-support/session');

// The same line on every row, so a drag anywhere in the upper text area selects its start.
const LINE = 'Hello world from the customer, please send the price list.';
const DOCUMENT = Array(14).fill(LINE).join('\n') + '\n';
// mousepad's monospace font is 9 px per character here; "Hello world" is 11 characters.
const SELECTED = 'Hello world';

test('a drag selection in mousepad: toolbar above it, 翻译 shows the translation, 复制 puts it on the clipboard', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-select' });
  const pad = await road.mousepad(DOCUMENT);
  const padWindow = await pad.window();

  const release = await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  const toolbar = await road.waitShown('toolbar');
  // Above the selection point, centred on it, and the focus still in mousepad.
  assert.ok(toolbar.y + toolbar.h <= release.y, `toolbar ${JSON.stringify(toolbar)} above the release point ${JSON.stringify(release)}`);
  assert.ok(toolbar.x <= release.x && release.x <= toolbar.x + toolbar.w, 'toolbar centred on the release point');
  const buttons = await road.app.eval('toolbar', 'return Array.from(document.querySelectorAll("button")).map((b) => b.dataset.act)');
  assert.deepEqual(buttons.slice(0, 4), ['translate', 'reply', 'explain', 'copy'], 'the reader buttons');
  assert.equal(await focusedWindow(), padWindow);
  await road.screenshot('selection-toolbar');

  await road.pressButton('toolbar', '翻译');
  await road.waitHidden('toolbar');
  await road.waitShown('popup');
  const shown = await road.popupText((text) => text.includes(`[ZH-HANS] ${SELECTED}`), 'the stand-in translation in the popup');
  assert.ok(shown.includes(SELECTED), 'the popup shows the selected text as its source');
  const request = road.standins.requests('deepl-free', '/v2/translate').at(-1);
  assert.deepEqual(request.json.text, [SELECTED]);
  assert.equal(request.json.target_lang, 'ZH-HANS');
  assert.equal(await focusedWindow(), padWindow, 'the popup did not take the focus');
  await road.screenshot('selection-popup');

  // Something else on the clipboard first, so the copy is seen to replace it.
  const other = await setClipboardText('before the copy');
  t.after(() => other.kill());
  await waitClipboard('before the copy');
  await road.pressButton('popup', '复制');
  await waitClipboard(`[ZH-HANS] ${SELECTED}`, 'the translation on the clipboard');
  assert.equal(await focusedWindow(), padWindow);
});
