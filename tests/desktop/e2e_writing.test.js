'use strict';
// The user's own writing, put back into the application: ";" typed twice in an input box
// opens the phrase picker, and Enter inserts the translated phrase in place of the ";".
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, focusedWindow, xdo, sleep, waitFor } = require('./e2e-support/session');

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
  await entry.waitField('entry', 'Dear Ali, [en] 您好，附件是我们的最新报价。');
  await road.waitHidden('phrases');
  assert.equal(await focusedWindow(), win, 'the entry has the focus back');
  await sleep(200);
  assert.ok(!entry.field('entry').includes(';'));
});
