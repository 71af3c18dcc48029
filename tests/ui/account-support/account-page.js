'use strict';
// A page with the account layer and the sync functions, talking over HTTPS to the account
// stand-in. The native credential commands are played by `nativeTokens`, which keeps the
// access credential like TokenCache does and exchanges (with rotation) only when it must.
const https = require('node:https');
const { loadScripts } = require('../support/loader');

const ACCOUNT_SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'account.js', 'shared/sync-core.js'];

function postJson(base, path, body, ca) {
  return new Promise((resolve, reject) => {
    const req = https.request(base + path, { method: 'POST', ca, headers: { 'content-type': 'application/json' } }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, json: JSON.parse(Buffer.concat(parts).toString('utf8') || 'null') }));
    });
    req.on('error', reject);
    req.end(JSON.stringify(body));
  });
}

const ACCOUNT_KEYS = ['ovRefresh', 'ovAccount', 'ovSyncBase', 'ovSyncTimes', 'ovSyncConflicts', 'ovSyncState', 'ovSyncOn',
  'ovDealSyncOn', 'ovDealSyncBase', 'ovDealSyncTimes', 'ovDealSyncState', 'ovDealDupes', 'ovDealNotSame', 'ovWaSyncBase', 'ovWaDeals'];

function nativeTokens(s, pageOf) {
  const cache = { refresh: '', access: '' };
  const tokens = {
    exchanges: 0,
    cache,
    async account_access(args) {
      const ot = pageOf().ot;
      const refresh = ot.store.ovRefresh || '';
      if (!refresh) throw 'signed_out';
      if (!args.force && cache.access && cache.refresh === refresh) return cache.access;
      tokens.exchanges += 1;
      const res = await postJson(s.services.account, '/v1/auth/refresh', { refresh }, s.ca);
      if (res.status === 401) {
        for (const k of ACCOUNT_KEYS) delete ot.store[k];
        ot.emit('store:changed', ACCOUNT_KEYS);
        cache.refresh = cache.access = '';
        throw 'signed_out';
      }
      if (res.status !== 200 || !res.json || res.json.ok !== true) throw 'server';
      ot.store.ovRefresh = res.json.refresh;
      ot.emit('store:changed', ['ovRefresh']);
      cache.refresh = res.json.refresh;
      cache.access = res.json.access;
      return cache.access;
    },
    account_set_access(args) {
      cache.refresh = args.access ? args.refresh : '';
      cache.access = args.access || '';
      return null;
    },
  };
  return tokens;
}

function accountPage(s, options = {}) {
  let page = null;
  const tokens = nativeTokens(s, () => page);
  page = loadScripts(options.scripts || ACCOUNT_SCRIPTS, {
    store: Object.assign({ uiLang: 'zh' }, options.store),
    network: { ca: s.ca.toString() },
    invoke: {
      account_access: (args) => tokens.account_access(args),
      account_set_access: (args) => tokens.account_set_access(args),
      save_download: () => '/home/user/Downloads/x.json',
      app_info: () => ({ version: '0.3.0' }),
      notify: () => null,
      open_site: () => null,
    },
    before(p) {
      p.window.OV_ENDPOINTS = Object.assign({}, s.services);
      if (options.before) options.before(p);
    },
  });
  page.tokens = tokens;
  return page;
}

// Signs the page in as `email` through the real code flow; answers the verify result.
async function signIn(page, s, email) {
  await page.eval(`ovLoginStart(${JSON.stringify(email)})`);
  const sent = s.log.filter((r) => r.note && r.note.email === email).pop();
  let res = await page.eval(`ovLoginVerify(${JSON.stringify(email)}, ${JSON.stringify(sent.note.code)}, false)`);
  if (!res.ok && res.needConsent) res = await page.eval(`ovLoginVerify(${JSON.stringify(email)}, ${JSON.stringify(sent.note.code)}, true)`);
  return JSON.parse(JSON.stringify(res));
}

// One sync round with the page's store and the page defaults.
function round(page) {
  return page.eval('ovSyncRound({ get: OV_STORE.get, set: OV_STORE.set, authed: ovAuthed }, Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS))');
}

module.exports = { accountPage, signIn, round, ACCOUNT_SCRIPTS, ACCOUNT_KEYS };
