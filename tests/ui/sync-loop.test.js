'use strict';
// The background loop of the toolbar window: when rounds run, and that a request during a
// round becomes exactly one more round a second later.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'account.js', 'shared/sync-core.js'];

function loopPage(store = {}) {
  const page = loadScripts(SCRIPTS, { store: Object.assign({ uiLang: 'zh' }, store), clock: true });
  // Rounds are counted; each takes 5 s so requests can arrive while one runs.
  page.eval('var rounds = []; ovSyncRound = function () { rounds.push(Date.now()); return new Promise(function (r) { setTimeout(r, 5000); }); };');
  page.run('sync.js');
  page.rounds = () => page.json('rounds').length;
  return page;
}

test('rounds at load, on request, after the switch and after a local change', async () => {
  const page = loopPage({ ovRefresh: 'r', ovAccount: { id: 1 }, ovSyncOn: true });
  await page.clock.tick(2999);
  assert.equal(page.rounds(), 0);
  await page.clock.tick(1);
  assert.equal(page.rounds(), 1, '3 s after load');
  // Asked twice during the round: one more round 1 s after it ends.
  page.ot.emit('sync:now');
  page.ot.emit('sync:now');
  await page.clock.tick(5000);
  assert.equal(page.rounds(), 1);
  await page.clock.tick(1000);
  assert.equal(page.rounds(), 2);
  await page.clock.tick(5000);
  // The switch: 1.5 s. A glossary edit: 10 s, pushed back by the next edit.
  page.ot.emit('store:changed', ['ovSyncOn']);
  await page.clock.tick(1500);
  assert.equal(page.rounds(), 3);
  await page.clock.tick(5000);
  page.ot.store.glossary = 'a=1';
  page.ot.emit('store:changed', ['glossary']);
  await page.clock.tick(6000);
  page.ot.store.glossary = 'a=2';
  page.ot.emit('store:changed', ['glossary']);
  await page.clock.tick(9000);
  assert.equal(page.rounds(), 3);
  await page.clock.tick(1000);
  assert.equal(page.rounds(), 4);
  assert.ok(page.store.ovSyncTimes.glossary > 0, 'the change time was noted');
  page.close();
});

test('a store notice of the round\'s own write schedules nothing', async () => {
  const base = { uid: 1, rev: 3, items: { 'glossary:a': { rev: 3, val: 'a=1' } } };
  const page = loopPage({ ovRefresh: 'r', ovAccount: { id: 1 }, ovSyncOn: true, ovSyncBase: base, glossary: 'a=1' });
  await page.clock.tick(8000); // the load round
  const n = page.rounds();
  page.ot.emit('store:changed', ['glossary', 'ovSyncBase']);
  await page.clock.tick(20000);
  assert.equal(page.rounds(), n);
  assert.equal(page.store.ovSyncTimes, undefined);
  page.close();
});
