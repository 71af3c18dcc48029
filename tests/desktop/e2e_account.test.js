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

  // Sign in from the settings window: e-mail, the code from the stand-in's log, consent.
  await app.invoke('toolbar', 'open_settings_window', { page: 'account' });
  await app.waitForPages(['settings']);
  const settings = (script) => app.eval('settings', script);
  await waitFor(() => settings('return typeof ovAccountPage === "object" && !!document.getElementById("loginOpen")'), { what: 'the account page' });
  await settings(`await ovAccountPage.ready;
    document.getElementById('loginOpen').click();
    const email = document.getElementById('loginEmail');
    email.value = ${JSON.stringify(EMAIL)};
    email.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('loginSend').click();
    return true;`);
  const code = await waitFor(() => {
    const r = standins.log.filter((x) => x.note && x.note.email === EMAIL).pop();
    return r && r.note.code;
  }, { what: 'the e-mail code in the stand-in log' });
  await waitFor(() => settings('return !document.querySelectorAll("#loginSheet .step-pg")[1].hidden'), { what: 'the code step' });
  await settings(`const cells = document.querySelectorAll('#loginCode input');
    ${JSON.stringify(code)}.split('').forEach((d, i) => { cells[i].value = d; cells[i].dispatchEvent(new Event('input', { bubbles: true })); });
    return true;`);
  await waitFor(() => settings('return !document.querySelectorAll("#loginSheet .step-pg")[2].hidden'), { what: 'the consent step' });
  await settings(`for (const id of ['ckTerms', 'ckCross']) { const c = document.getElementById(id); c.checked = true; c.dispatchEvent(new Event('change')); }
    document.getElementById('loginAgree').click();
    return true;`);
  await waitFor(() => settings('return !document.getElementById("loginSyncAsk").hidden'), { timeout: 15000, what: 'the sync question' });
  await app.screenshot('account-sync-question');
  // Not now: sync is switched on below, from the account page's own button.
  await settings('document.querySelector("#loginSyncAsk .sa-no").click(); return true;');
  await waitFor(() => settings('return document.getElementById("devList").textContent.includes("这台电脑")'), { timeout: 15000, what: 'this computer among the devices' });
  assert.equal(await settings('return document.getElementById("acctEmail").textContent'), EMAIL);
  assert.match(await settings('return document.getElementById("devList").textContent'), /Linux 桌面版/);
  await app.screenshot('account-page');
  const me = await app.eval('toolbar', 'return await ovAccountMe()');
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

  // Sync on from the account page; a glossary line typed in the settings window reaches the account.
  await settings('document.getElementById("syncStartBtn").click(); return true;');
  await waitFor(() => settings('return !document.getElementById("sheetSyncAsk").hidden'), { what: 'the start-sync question' });
  await settings('document.querySelector("#sheetSyncAsk .sa-yes").click(); return true;');
  await waitFor(async () => (await stored(app, { ovSyncState: null })).ovSyncState, { timeout: 30000, what: 'the first round' });
  await app.invoke('settings', 'store_set', { patch: { glossary: 'hello=你好' } });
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
  await waitFor(() => settings('return !document.getElementById("acctOut").hidden && document.getElementById("acctIn").hidden'), { what: 'the signed-out account page' });
  await app.screenshot('account-signed-out');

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
