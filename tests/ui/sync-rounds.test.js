'use strict';
// Whole sync rounds against the stateful account stand-in: this page is one computer, the
// stand-in's control functions play the other computer and the service's housekeeping.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startStandins } = require('../standins/server');
const { accountPage, signIn, round } = require('./account-support/account-page');

const EMAIL = 'lin@example.com';

async function signedInPage(s, store) {
  const page = accountPage(s, { store });
  const res = await signIn(page, s, EMAIL);
  assert.equal(res.ok, true, JSON.stringify(res));
  page.ot.store.ovSyncOn = true;
  return page;
}

function accountLines(s, kind) {
  return s.control.account.items(EMAIL).filter((i) => i.kind === kind && !i.deleted).map((i) => i.data.line).sort();
}

test('sync rounds against the account stand-in', async (t) => {
  const s = await startStandins();
  t.after(() => s.close());
  t.beforeEach(() => s.reset());

  await t.test('first sync: the account wins, this computer\'s lines go up or into the conflicts', async () => {
    // The account already knows this user from another computer.
    const other = await signedInPage(s, {});
    s.control.account.setLine(EMAIL, 'glossary', 'b', 'b=account', 1000);
    s.control.account.setSetting(EMAIL, 'formality', 'more', 1000);
    other.close();
    const page = await signedInPage(s, { glossary: 'a=1\nb=mine', formality: 'less' });
    const r = await round(page);
    assert.equal(r.done, true);
    assert.equal(page.store.glossary, 'a=1\nb=account');
    assert.equal(page.store.formality, 'more');
    assert.deepEqual(accountLines(s, 'glossary'), ['a=1', 'b=account']);
    const c = page.store.ovSyncConflicts;
    assert.equal(c.length, 1);
    assert.deepEqual([c[0].id, c[0].kept, c[0].other, c[0].from], ['glossary:b', 'b=account', 'b=mine', 'account']);
    const first = page.store.ovSyncState.first;
    assert.deepEqual(first.settings, ['formality']);
    assert.equal(first.conflicts, 1);
    assert.ok(first.uploaded >= 1);
    // A second round changes nothing and uploads nothing.
    const posts = s.requests('account', '/v1/sync').filter((x) => x.method === 'POST').length;
    await round(page);
    assert.equal(s.requests('account', '/v1/sync').filter((x) => x.method === 'POST').length, posts);
    page.close();
  });

  await t.test('both changed: the later change wins, the loser is kept once', async () => {
    const page = await signedInPage(s, { glossary: 'a=1\nb=2' });
    await round(page);
    // This computer changes a at time 5000, the other computer at 9000: the account wins.
    page.ot.store.glossary = 'a=mine\nb=2';
    page.ot.store.ovSyncTimes = { glossary: 5000 };
    s.control.account.setLine(EMAIL, 'glossary', 'a', 'a=other', 9000);
    await round(page);
    assert.equal(page.store.glossary, 'a=other\nb=2');
    let c = page.store.ovSyncConflicts;
    assert.deepEqual(c.map((x) => [x.id, x.kept, x.other, x.from]), [['glossary:a', 'a=other', 'a=mine', 'other']]);
    // Now this computer is later: its text goes up and the account's becomes the other.
    page.ot.store.glossary = 'a=mine again\nb=2';
    page.ot.store.ovSyncTimes = { glossary: Date.now() + 60000 };
    s.control.account.setLine(EMAIL, 'glossary', 'a', 'a=other again', 9500);
    await round(page);
    assert.equal(page.store.glossary, 'a=mine again\nb=2');
    assert.deepEqual(accountLines(s, 'glossary'), ['a=mine again', 'b=2']);
    c = page.store.ovSyncConflicts;
    assert.deepEqual(c.map((x) => [x.id, x.kept, x.from]), [['glossary:a', 'a=mine again', 'mine']]);
    page.close();
  });

  await t.test('a line deleted on one side and changed on the other survives on both', async () => {
    const page = await signedInPage(s, { phrases: 'hi|Hello\nbye|Goodbye' });
    await round(page);
    page.ot.store.phrases = 'hi|Hello';
    page.ot.store.ovSyncTimes = { phrases: Date.now() };
    s.control.account.setLine(EMAIL, 'phrase', 'bye', 'bye|See you', Date.now());
    await round(page);
    assert.equal(page.store.phrases, 'hi|Hello\nbye|See you');
    // And the other way round: the account deletes, this computer changed.
    page.ot.store.phrases = 'hi|Hello there\nbye|See you';
    page.ot.store.ovSyncTimes = { phrases: Date.now() };
    s.control.account.deleteItem(EMAIL, 'phrase', 'hi');
    await round(page);
    assert.equal(page.store.phrases, 'hi|Hello there\nbye|See you');
    assert.deepEqual(accountLines(s, 'phrase'), ['bye|See you', 'hi|Hello there']);
    page.close();
  });

  await t.test('a full answer restarts from 0 once and lines missing from it are deleted here', async () => {
    const page = await signedInPage(s, { glossary: 'a=1\nb=2\nc=3' });
    await round(page);
    await round(page); // its own first uploads come back once and move the cursor
    s.control.account.deleteItem(EMAIL, 'glossary', 'b');
    s.control.account.setLine(EMAIL, 'glossary', 'z', 'z=9', Date.now());
    s.control.account.purge(EMAIL);
    s.control.account.setLine(EMAIL, 'glossary', 'y', 'y=8', Date.now());
    const before = s.requests('account', '/v1/sync').length;
    await round(page);
    const pulls = s.requests('account', '/v1/sync').slice(before).filter((x) => x.method === 'GET');
    assert.notEqual(pulls[0].query.since, '0');
    assert.deepEqual(pulls.slice(1).map((x) => x.query.since), ['0'], 'one restart from 0');
    assert.equal(page.store.glossary, 'a=1\nc=3\nz=9\ny=8');
    page.close();
  });

  await t.test('a pull cut short at 40 pages keeps the last received revision and goes on next round', async () => {
    const page = await signedInPage(s, {});
    await round(page);
    await round(page); // its own first uploads come back once
    const lines = [];
    for (let i = 0; i < 45; i++) {
      s.control.account.setLine(EMAIL, 'glossary', 'k' + i, 'k' + i + '=' + i, 1000);
      lines.push('k' + i + '=' + i);
    }
    s.control.account.setPageSize(1);
    await round(page);
    const got = page.store.glossary.split('\n');
    assert.equal(got.length, 40);
    const fortieth = s.control.account.items(EMAIL).find((x) => x.key === 'k39');
    assert.equal(page.store.ovSyncBase.rev, fortieth.rev, 'the cursor is the last item received, not the head');
    s.control.account.setPageSize(100);
    await round(page);
    assert.deepEqual(page.store.glossary.split('\n'), lines);
    page.close();
  });

  await t.test('a full listing cut short deletes nothing and pulls from 0 again', async () => {
    const page = await signedInPage(s, { glossary: 'a=1\nb=2' });
    await round(page);
    for (let i = 0; i < 45; i++) s.control.account.setLine(EMAIL, 'company', 'h' + i, 'h' + i + ': x', 1000);
    s.control.account.purge(EMAIL);
    s.control.account.setPageSize(1);
    await round(page);
    assert.match(page.store.glossary, /^a=1\nb=2$/, 'nothing was inferred from an unfinished listing');
    assert.equal(page.store.ovSyncBase.rev, 0);
    s.control.account.setPageSize(100);
    await round(page);
    assert.equal(page.store.glossary, 'a=1\nb=2');
    assert.equal(page.store.companyInfo.split('\n').length, 45);
    page.close();
  });

  await t.test('250 lines go up in batches of 200 and 50; an oversize line is skipped and listed', async () => {
    const lines = [];
    for (let i = 0; i < 250; i++) lines.push('term' + i + '=value' + i);
    lines.push('huge=' + '长'.repeat(400000));
    // Every setting at its default: only the lines (and the ten sample phrases) go up.
    const page = await signedInPage(s, { glossary: lines.join('\n'), uiLang: 'auto' });
    const before = s.log.length;
    await round(page);
    const posts = s.log.slice(before).filter((x) => x.method === 'POST' && x.path === '/v1/sync');
    assert.deepEqual(posts.map((x) => x.json.items.length), [200, 50, 1, 10], 'the oversize line travels alone');
    assert.equal(posts[2].json.items[0].key, 'huge');
    assert.equal(accountLines(s, 'glossary').length, 250);
    const c = page.store.ovSyncConflicts;
    assert.deepEqual(c.map((x) => [x.id, x.from]), [['glossary:huge', 'toolarge']]);
    assert.equal(page.store.ovSyncState.ok, true);
    // Unchanged, it is not sent again; once shortened it goes up and leaves the list.
    const again = s.log.length;
    await round(page);
    assert.equal(s.log.slice(again).filter((x) => x.method === 'POST').length, 0);
    page.ot.store.glossary = lines.slice(0, 250).concat(['huge=short']).join('\n');
    await round(page);
    assert.ok(accountLines(s, 'glossary').includes('huge=short'));
    assert.deepEqual(page.store.ovSyncConflicts, []);
    page.close();
  });

  await t.test('a line typed during a round is kept and the account change is laid over it', async () => {
    const page = await signedInPage(s, { glossary: 'a=1\nb=2' });
    await round(page);
    s.control.account.setLine(EMAIL, 'glossary', 'b', 'b=from other', Date.now());
    page.ot.store.glossary = 'a=1\nb=2\nc=3';
    // The upload of c is held; meanwhile the user types another line in the settings window.
    s.script('account', 'POST /v1/sync', (req) => {
      page.ot.store.glossary = 'a=1\nb=2\nc=3\nd=typed';
      return null;
    });
    await round(page);
    assert.equal(page.store.glossary, 'a=1\nb=from other\nc=3\nd=typed');
    // The same line changed by the user during the round: the user's text stays.
    s.control.account.setLine(EMAIL, 'glossary', 'a', 'a=from other', Date.now());
    s.script('account', 'GET /v1/sync', (req) => {
      page.ot.store.glossary = page.ot.store.glossary.replace('a=1', 'a=typed');
      return null;
    });
    await round(page);
    assert.match(page.store.glossary, /^a=typed\n/);
    await round(page);
    assert.match(page.store.glossary, /^a=(typed|from other)\n/);
    page.close();
  });
});
