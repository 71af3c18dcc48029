'use strict';
// The user's own writing, put back into the application: Chinese text selected in an
// input box gets the writer buttons and "译并替换" replaces it with the translation,
// "↩ 原文" brings the original back; the input hotkey translates a whole box; ";" typed
// twice opens the phrase picker and Enter inserts the translated phrase.
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, focusedWindow, xdo, waitFor } = require('./e2e-support/session');

const CHINESE = '你好，请把最新的报价单发给我';

test('Chinese writing selected in an entry: 译并替换 writes the translation, ↩ 原文 restores the original', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-writer' });
  const entry = await road.fixture({ entry: CHINESE, undo: true });
  const win = await entry.window();

  // Across the whole entry and beyond its text's end: everything is selected.
  await road.drag(entry, 9, 15, 560);
  await road.waitShown('toolbar');
  const acts = await road.app.eval('toolbar', 'return Array.from(document.querySelectorAll("button")).map((b) => b.dataset.act)');
  assert.deepEqual(acts.slice(0, 4), ['replace', 'check', 'tone', 'copy'], 'the writer buttons');
  await road.screenshot('writer-toolbar');

  await road.pressButton('toolbar', '译并替换');
  await road.waitShown('popup');
  const translated = `[en] ${CHINESE}`;
  await entry.waitField('entry', translated);
  const request = road.standins.requests('dashscope-cn', '/compatible-mode/v1/chat/completions').at(-1);
  assert.equal(request.json.messages.at(-1).content, CHINESE);
  await road.popupText((text) => text.includes('已替换'), 'the popup to report the replacement');
  assert.equal(await focusedWindow(), win, 'the entry kept the focus');
  await road.screenshot('writer-replaced');

  await road.pressButton('popup', '↩ 原文');
  await entry.waitField('entry', CHINESE);
  await road.popupText((text) => text.includes('已恢复原文'), 'the popup to report the restore');
});

test('Ctrl+Alt+T in an entry with text: the popup translates it and the entry holds the translation', async (t) => {
  const road = await startRoad(t, { profile: 'e2e-input' });
  const entry = await road.fixture({ entry: CHINESE });
  const win = await entry.window();

  await xdo('key', '--clearmodifiers', 'ctrl+alt+t');
  await road.waitShown('popup');
  await entry.waitField('entry', `[en] ${CHINESE}`);
  await road.popupText((text) => text.includes('已替换'), 'the popup to report the replacement');
  assert.equal(await focusedWindow(), win);
  await road.screenshot('input-hotkey');
});

test('";" twice in an entry: the picker takes the focus, Enter inserts the translated phrase without the ";"', async (t) => {
  const road = await startRoad(t, {
    profile: 'e2e-phrase',
    settings: { phraseHotkey: true, phrases: '报价|您好，附件是我们的最新报价。\n交期|交货期大约三周。' },
  });
  const entry = await road.fixture({ entry: 'Dear Ali, ' });
  const win = await entry.window();

  await xdo('type', '--delay', '120', ';;');
  const picker = await road.waitShown('phrases');
  await waitFor(async () => (await focusedWindow()) !== win, { what: 'the picker to take the focus' });
  await waitFor(() => road.app.eval('phrases', 'return document.activeElement && document.activeElement.id === "q" && document.querySelectorAll(".qzeb-ph-item").length === 2'),
    { what: 'the picker to list the phrases with its search box focused' });
  assert.ok(picker.w > 0);
  await road.screenshot('phrase-picker');

  await xdo('key', 'Return');
  // Exactly this text: the phrase, and no ";" left of the trigger.
  await entry.waitField('entry', 'Dear Ali, [en] 您好，附件是我们的最新报价。');
  await road.waitHidden('phrases');
  assert.equal(await focusedWindow(), win, 'the entry has the focus back');
});
