'use strict';
// The account service layer: the one forced refresh on "unauthorized", the sign-out on a
// second 401, results that never throw, and the export file.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'account.js'];

function layer(fetch, store = {}) {
  let n = 0;
  return loadScripts(SCRIPTS, {
    store: Object.assign({ uiLang: 'zh', ovRefresh: 'r1', ovAccount: { id: 'u1', email: 'a@b.cn' }, glossary: 'a=b' }, store),
    invoke: { account_access: (args) => 'access' + ++n + (args.force ? 'f' : ''), account_set_access: () => null },
    fetch,
  });
}

test('"unauthorized" makes one forced refresh and one repeated call; a second 401 signs out', async () => {
  const seen = [];
  const page = layer((url, init) => {
    seen.push(init.headers.Authorization);
    return { status: 401, body: { error: { code: 'unauthorized', message: 'no' } } };
  });
  const res = JSON.parse(JSON.stringify(await page.eval('ovAuthed("GET", "/v1/me")')));
  assert.deepEqual(seen, ['Bearer access1', 'Bearer access2f']);
  assert.deepEqual([res.status, res.error.code, res.error.message], [401, 'signed_out', '这台电脑已经退出登录，请重新登录']);
  assert.equal(page.store.ovRefresh, undefined);
  assert.equal(page.store.glossary, 'a=b', 'local data stays');
  assert.deepEqual(page.ot.callsOf('account_set_access'), [{ refresh: '', access: '', expiresIn: 0 }]);
  page.close();
});

test('a 401 with another code signs out without a forced exchange', async () => {
  const page = layer(() => ({ status: 401, body: { error: { code: 'revoked' } } }));
  const res = JSON.parse(JSON.stringify(await page.eval('ovAuthed("GET", "/v1/me")')));
  assert.equal(res.error.code, 'signed_out');
  assert.deepEqual(page.ot.callsOf('account_access'), [{ force: false }]);
  page.close();
});

test('answers that are not success carry a code and a message', async () => {
  const cases = [
    [{ status: 200, body: 'not json' }, 200, 'server_error'],
    [{ status: 200, body: { ok: false } }, 200, 'server_error'],
    [{ status: 429, body: { ok: false, error: { code: 'too_many', retry_after: 90, message: 'slow' } } }, 429, 'too_many'],
  ];
  for (const [answer, status, code] of cases) {
    const page = layer(() => answer);
    const res = JSON.parse(JSON.stringify(await page.eval('ovApi("POST", "/v1/auth/email/start", {})')));
    assert.deepEqual([res.ok, res.status, res.error.code, typeof res.error.message], [false, status, code, 'string']);
    page.close();
  }
  const offline = layer(() => { throw new Error('connection refused'); });
  const res = JSON.parse(JSON.stringify(await offline.eval('ovApi("GET", "/v1/me")')));
  assert.deepEqual([res.status, res.error.code, res.error.message], [0, 'network', '连不上 Orvanta 服务器，请检查网络后再试']);
  await offline.eval('ovLogout()');
  assert.equal(offline.store.ovRefresh, undefined, 'signing out works without a connection');
  offline.close();
});

test('the export file carries the UTC date and the answer without ok', () => {
  const page = layer(() => ({ status: 200, body: {} }));
  // 00:30 in Shanghai on 2 January is still 1 January in UTC.
  const shanghaiJustAfterMidnight = Date.UTC(2027, 0, 1, 16, 30);
  assert.equal(page.eval(`ovExportFileName(${shanghaiJustAfterMidnight})`), 'Orvanta-账号数据-2027-01-01.json');
  assert.equal(page.eval(`ovExportContent({ ok: true, user: { email: 'a@b.cn' }, items: [] })`), '{\n  "user": {\n    "email": "a@b.cn"\n  },\n  "items": []\n}');
  page.close();
});

test('sign-in hands the credentials over with 3600 s when the answer gives none', async () => {
  const page = layer(() => ({ status: 200, body: { ok: true, refresh: 'R', access: 'A', access_expires_in: 0, user: { id: 7, email: 'x@y.cn' } } }), { ovRefresh: '', ovAccount: null });
  await page.eval('ovLoginVerify(" x@y.cn ", "12 34 56", false)');
  assert.deepEqual(page.ot.callsOf('account_set_access'), [{ refresh: 'R', access: 'A', expiresIn: 3600 }]);
  assert.deepEqual(page.store.ovAccount, { created_at: 0, email: 'x@y.cn', id: 7, plan: 'free' });
  const body = JSON.parse(page.ot.requests[0].init.body);
  assert.deepEqual([body.email, body.code, body.device.name], ['x@y.cn', '123456', 'Linux 桌面版']);
  page.close();
});
