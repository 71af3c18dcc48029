'use strict';
// The account end to end in the real program against the account stand-in: sign-in with
// the code from the stand-in's log, the native credential exchange with rotation and single
// flight, the background sync in the toolbar window both ways, the sign-out when the
// service revokes this computer, and the update check's one notification and tray label.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startRoad, waitFor } = require('./e2e-support/session');

const EMAIL = 'e2e@example.com';

async function stored(app, defaults) {
  return app.invoke('toolbar', 'store_get', { defaults });
}

test('account, sync and update check end to end', { timeout: 180000 }, async (t) => {
  const road = await startRoad(t, { profile: 'e2e-account' });
  const { app, standins } = road;
  const account = standins.control.account;

  // Sign in from a page of the program: code from the stand-in's log, consent on first use.
  await app.eval('toolbar', `return (await ovLoginStart(${JSON.stringify(EMAIL)})).ok`);
  const code = standins.log.filter((r) => r.note && r.note.email === EMAIL).pop().note.code;
  let res = await app.eval('toolbar', `return await ovLoginVerify(${JSON.stringify(EMAIL)}, ${JSON.stringify(code)}, false)`);
  assert.equal(res.needConsent, true);
  res = await app.eval('toolbar', `return await ovLoginVerify(${JSON.stringify(EMAIL)}, ${JSON.stringify(code)}, true)`);
  assert.equal(res.ok, true, JSON.stringify(res));
  const me = await app.eval('toolbar', 'return await ovAccountMe()');
  assert.equal(me.data.user.email, EMAIL);
  assert.deepEqual(me.data.devices.map((d) => [d.name, d.current]), [['Linux 桌面版', true]]);
  assert.equal(standins.requests('account', '/v1/auth/refresh').length, 0, 'the handed-over credential serves');

  // Two windows ask at once with an empty cache: one exchange, the rotated credential stored.
  await app.invoke('toolbar', 'account_set_access', { refresh: '', access: '', expiresIn: 0 });
  const before = (await stored(app, { ovRefresh: '' })).ovRefresh;
  const [a, b] = await Promise.all([
    app.invoke('toolbar', 'account_access', { force: false }),
    app.invoke('popup', 'account_access', { force: false }),
  ]);
  assert.equal(a, b);
  const refreshes = standins.requests('account', '/v1/auth/refresh');
  assert.equal(refreshes.length, 1);
  assert.equal(refreshes[0].json.refresh, before);
  assert.equal(refreshes[0].headers['accept-language'], 'zh-CN');
  assert.notEqual((await stored(app, { ovRefresh: '' })).ovRefresh, before);

  // Sync on: a glossary line typed here reaches the account.
  await app.invoke('toolbar', 'store_set', { patch: { ovSyncOn: true } });
  await waitFor(async () => (await stored(app, { ovSyncState: null })).ovSyncState, { timeout: 30000, what: 'the first round' });
  await app.invoke('toolbar', 'store_set', { patch: { glossary: 'hello=你好' } });
  await app.emit(null, 'sync:now', null);
  await waitFor(() => account.items(EMAIL).some((i) => i.key === 'hello' && i.data && i.data.line === 'hello=你好'), { timeout: 30000, what: 'the line on the account' });

  // Changed on the account side: it arrives after a sync request.
  account.setLine(EMAIL, 'glossary', 'hello', 'hello=您好', Date.now() + 1000);
  await app.emit(null, 'sync:now', null);
  await waitFor(async () => (await stored(app, { glossary: '' })).glossary === 'hello=您好', { timeout: 30000, what: 'the account change here' });
  await app.screenshot('account-synced');

  // The service signs this computer out: the next exchange signs out everywhere.
  account.revokeAll(EMAIL);
  await assert.rejects(app.invoke('toolbar', 'account_access', { force: true }), (e) => String(e.message || e).includes('signed_out'));
  const after = await stored(app, { ovRefresh: '', ovAccount: null, ovSyncOn: null, glossary: '' });
  assert.deepEqual(after, { glossary: 'hello=您好', ovAccount: null, ovRefresh: '', ovSyncOn: null });
  assert.equal(await app.eval('toolbar', 'return await ovAccountLocal()'), null);

  // A newer version: one notification record and the tray's new-version label.
  standins.control.site.setFile({ version: '9.1.0', date: '2027-01-01', notes: ['更快'] });
  const rec = await app.eval('toolbar', 'return await ovDeskCheckUpdate(true)');
  assert.equal(rec.hasNew, true);
  await app.eval('toolbar', 'return await ovDeskCheckUpdate(true)');
  assert.equal((await stored(app, { ovDeskUpdateNotified: '' })).ovDeskUpdateNotified, '9.1.0');
  assert.equal(standins.requests('site', '/update-desktop.json').length, 2);
  await waitFor(async () => {
    const tray = await app.tray();
    return tray.tooltip && tray.tooltip.includes('v9.1.0') ? tray : null;
  }, { timeout: 15000, what: 'the tray label' });
  const tray = await app.tray();
  assert.ok(tray.items.some((i) => /有新版本 v9\.1\.0/.test(i.text)), JSON.stringify(tray.items));
  await app.screenshot('account-update');
});
