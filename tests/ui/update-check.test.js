'use strict';
// The update check: the version grammar, due times, the record after good and bad checks,
// and one notification per new version.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'update.js'];

function updatePage(file, store = {}, version = '0.3.0') {
  const answer = { current: file };
  const page = loadScripts(SCRIPTS, {
    store: Object.assign({ uiLang: 'zh' }, store),
    invoke: { app_info: () => ({ version }), notify: () => null },
    fetch: () => (typeof answer.current === 'number' ? { status: answer.current, body: 'no' } : { status: 200, body: answer.current }),
  });
  page.serve = (f) => { answer.current = f; };
  return page;
}

test('version comparison and the version grammar', () => {
  const page = updatePage({});
  const cmp = [['0.10.0', '0.9.9', 1], ['1.0', '1.0.0', 0], ['1.2', '1.2.1', -1], ['2', '1.9', 1], ['1.x', '1.0', 0]];
  for (const [a, b, want] of cmp) assert.equal(page.eval(`ovDeskVerCmp(${JSON.stringify(a)}, ${JSON.stringify(b)})`), want, a + ' vs ' + b);
  const valid = { '1.2': true, '1.2.3.4': true, '1': false, '1.2.3.4.5': false, 'v1.2': false, '1.2 ': false, 12.5: true };
  for (const [v, ok] of Object.entries(valid)) {
    const file = JSON.stringify({ version: v === '12.5' ? 12.5 : v });
    assert.equal(page.eval(`ovDeskUpdateRec(${file}, '0.3.0', 5) !== null`), ok, v);
  }
  const rec = page.json(`ovDeskUpdateRec({ version: '0.4', date: '2026-12-01T10:00', notes: Array(9).fill('长'.repeat(300)), notes_en: 'x' }, '0.3.0', 7)`);
  assert.deepEqual([rec.latest, rec.date, rec.notes.length, rec.notes[0].length, rec.notes_en, rec.hasNew, rec.checkedAt], ['0.4', '2026-12-01', 8, 200, [], true, 7]);
  page.close();
});

test('due times after good and failed checks', () => {
  const page = updatePage({});
  const due = (rec, now) => page.eval(`ovDeskUpdateDue(${JSON.stringify(rec)}, ${now})`);
  assert.equal(due(null, 0), true);
  assert.equal(due({ latest: '1.0' }, 0), true);
  assert.equal(due({ checkedAt: 0 }, 71999999), false);
  assert.equal(due({ checkedAt: 0 }, 72000000), true);
  assert.equal(due({ checkedAt: 0, error: 'x' }, 3599999), false);
  assert.equal(due({ checkedAt: 0, error: 'x' }, 3600000), true);
  page.close();
});

test('a new version is announced once; a failed check keeps it but hides it', async () => {
  const page = updatePage({ version: '0.4.0', date: '2026-12-01', notes: ['新'] });
  let rec = await page.eval('ovDeskCheckUpdate(true)');
  assert.equal(rec.hasNew, true);
  assert.deepEqual(page.ot.callsOf('notify'), [{ title: 'Orvanta 有新版本 v0.4.0', body: '打开设置 → 关于，看看更新了什么并下载' }]);
  assert.match(page.ot.requests[0].url, /\/update-desktop\.json\?t=\d+$/);
  await page.eval('ovDeskCheckUpdate(true)');
  assert.equal(page.ot.callsOf('notify').length, 1, 'the same version is not announced again');
  page.serve(404);
  rec = JSON.parse(JSON.stringify(await page.eval('ovDeskCheckUpdate(true)')));
  assert.deepEqual([rec.latest, rec.hasNew, rec.error], ['0.4.0', false, '连不上官网，稍后再试']);
  page.serve({ version: '0.4.1' });
  await page.eval('ovDeskCheckUpdate(true)');
  assert.equal(page.ot.callsOf('notify').length, 2, 'a newer version is announced');
  page.close();
});

test('after installing the announced version the stored record shows nothing new', async () => {
  const stored = { latest: '0.4.0', current: '0.3.0', hasNew: true, checkedAt: Date.now(), notes: [], notes_en: [] };
  const page = updatePage({ version: '0.4.0' }, { ovDeskUpdate: stored }, '0.4.0');
  const st = JSON.parse(JSON.stringify(await page.eval('ovDeskReadUpdate()')));
  assert.deepEqual([st.ovDeskUpdate.current, st.ovDeskUpdate.hasNew], ['0.4.0', false]);
  // Switched off and not due: no request at all.
  page.ot.store.updateCheck = false;
  await page.eval('ovDeskCheckUpdate(false)');
  assert.equal(page.ot.requests.length, 0);
  page.close();
});
