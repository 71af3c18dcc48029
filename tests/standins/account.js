'use strict';
// The maker's account and sync service: sign-in by e-mail code (the code is written to the
// request's log record as `note`), consent, credential refresh with rotation, devices,
// export, logout, deletion, and a stateful sync store with revisions, pages, purged
// deletion marks and conflicts. The decisions it takes where the real service's behaviour
// is open are listed in ACCOUNT.md beside this file.
const crypto = require('node:crypto');

const LIMIT_ITEMS = 500;
const LIMIT_BYTES = 1024 * 1024;
const CODE_ATTEMPTS = 5;
const CODES_PER_MINUTE = 3;

let state;

function reset() {
  state = {
    users: new Map(), // email -> user
    codes: new Map(), // email -> { code, attemptsLeft }
    sent: new Map(), // email -> [times]
    refresh: new Map(), // token -> { uid, deviceId, used }
    access: new Map(), // token -> { uid, deviceId }
    devices: new Map(), // id -> device
    nextUid: 1,
    pageSize: 100,
    accessLifetime: 3600,
  };
}
reset();

const err = (status, code, message, extra) => ({ status, json: { ok: false, error: Object.assign({ code, message }, extra || {}) } });
const token = (p) => p + crypto.randomBytes(12).toString('hex');
const nowS = () => Math.floor(Date.now() / 1000);

function userById(uid) {
  for (const u of state.users.values()) if (u.id === uid) return u;
  return null;
}

function issue(uid, deviceId) {
  const refresh = token('r_');
  const access = token('a_');
  state.refresh.set(refresh, { uid, deviceId, used: false });
  state.access.set(access, { uid, deviceId });
  return { refresh, access };
}

function authed(req) {
  const m = /^Bearer (.+)$/.exec(req.authorization || '');
  const a = m && state.access.get(m[1]);
  const device = a && state.devices.get(a.deviceId);
  const user = a && userById(a.uid);
  if (!a || !device || device.revoked || !user) return null;
  device.last_used_at = nowS();
  return { user, device };
}

function publicUser(u) {
  return { id: u.id, email: u.email, plan: u.plan, created_at: u.created_at };
}

function start(req) {
  const email = String((req.json && req.json.email) || '').trim().toLowerCase();
  if (!/^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/.test(email)) return err(400, 'bad_email', 'That e-mail address does not look right');
  const recent = (state.sent.get(email) || []).filter((t) => Date.now() - t < 60000);
  if (recent.length >= CODES_PER_MINUTE) {
    const retry = Math.ceil((60000 - (Date.now() - recent[0])) / 1000);
    return err(429, 'too_many', 'Too many codes requested', { retry_after: retry });
  }
  recent.push(Date.now());
  state.sent.set(email, recent);
  const code = String(crypto.randomInt(0, 1000000)).padStart(6, '0');
  state.codes.set(email, { code, attemptsLeft: CODE_ATTEMPTS });
  return { json: { ok: true }, note: { email, code } };
}

function verify(req) {
  const body = req.json || {};
  const email = String(body.email || '').trim().toLowerCase();
  const pending = state.codes.get(email);
  if (!pending) return err(400, 'code_expired', 'The code has expired, ask for a new one');
  if (String(body.code || '') !== pending.code) {
    pending.attemptsLeft -= 1;
    if (pending.attemptsLeft <= 0) state.codes.delete(email);
    return err(400, 'code_wrong', 'Wrong code', { attempts_left: Math.max(0, pending.attemptsLeft) });
  }
  let user = state.users.get(email);
  const consent = body.consent && body.consent.terms === true && body.consent.crossborder === true;
  if (!user && !consent) return err(403, 'consent_required', 'Please accept the terms first');
  state.codes.delete(email);
  if (!user) {
    user = { id: 'u' + state.nextUid++, email, plan: 'free', created_at: nowS(), consent: body.consent, rev: 0, items: new Map(), purgedUpTo: 0 };
    state.users.set(email, user);
  }
  const device = body.device || {};
  const id = 'd' + crypto.randomBytes(4).toString('hex');
  state.devices.set(id, { id, uid: user.id, kind: String(device.kind || ''), name: String(device.name || ''), created_at: nowS(), last_used_at: nowS(), revoked: false });
  const t = issue(user.id, id);
  return { json: { ok: true, refresh: t.refresh, access: t.access, access_expires_in: state.accessLifetime, user: publicUser(user) } };
}

// Rotation: each refresh credential works once. Reusing one signs that device out.
function refresh(req) {
  const given = String((req.json && req.json.refresh) || '');
  const entry = state.refresh.get(given);
  const device = entry && state.devices.get(entry.deviceId);
  if (!entry || !device || device.revoked || !userById(entry.uid)) return err(401, 'unauthorized', 'Signed out');
  if (entry.used) {
    device.revoked = true;
    return err(401, 'unauthorized', 'This credential was already used');
  }
  entry.used = true;
  const t = issue(entry.uid, entry.deviceId);
  return { json: { ok: true, access: t.access, refresh: t.refresh, access_expires_in: state.accessLifetime } };
}

function withAuth(fn) {
  return (req) => {
    const who = authed(req);
    if (!who) return err(401, 'unauthorized', 'The access credential was refused');
    return fn(req, who);
  };
}

function devicesOf(user, current) {
  return [...state.devices.values()]
    .filter((d) => d.uid === user.id && !d.revoked)
    .map((d) => ({ id: d.id, kind: d.kind, name: d.name, current: d.id === current.id, created_at: d.created_at, last_used_at: d.last_used_at }));
}

const me = withAuth((req, who) => ({ json: { ok: true, user: publicUser(who.user), devices: devicesOf(who.user, who.device) } }));

const revokeDevice = withAuth((req, who) => {
  const id = decodeURIComponent(req.path.slice('/v1/me/devices/'.length));
  const device = state.devices.get(id);
  if (!device || device.uid !== who.user.id || device.revoked) return err(404, 'not_found', 'No such device');
  device.revoked = true;
  return { json: { ok: true } };
});

const exportData = withAuth((req, who) => ({
  json: { ok: true, user: publicUser(who.user), devices: devicesOf(who.user, who.device), items: liveItems(who.user), exported_at: nowS() },
}));

const logout = withAuth((req, who) => {
  who.device.revoked = true;
  return { json: { ok: true } };
});

const deleteMe = withAuth((req, who) => {
  if (!req.json || req.json.confirm !== 'DELETE') return err(400, 'confirm_required', 'Confirm with DELETE');
  state.users.delete(who.user.email);
  for (const d of state.devices.values()) if (d.uid === who.user.id) d.revoked = true;
  return { json: { ok: true } };
});

// ---- Sync ---------------------------------------------------------------------------------

function liveItems(user) {
  return [...user.items.values()].filter((i) => !i.deleted);
}

function put(user, kind, key, patch) {
  user.rev += 1;
  const item = Object.assign({ kind, key }, patch, { rev: user.rev });
  user.items.set(kind + ':' + key, item);
  return item;
}

const summary = withAuth((req, who) => {
  const counts = { setting: 0, glossary: 0, phrase: 0, company: 0 };
  for (const i of liveItems(who.user)) if (i.kind in counts) counts[i.kind] += 1;
  return { json: { ok: true, counts } };
});

const pull = withAuth((req, who) => {
  const u = who.user;
  const since = Number(req.query.since) || 0;
  const kinds = String(req.query.kinds || '').split(',');
  if (since > 0 && since < u.purgedUpTo) return { json: { ok: true, items: [], more: true, rev: u.rev, full: true } };
  const after = [...u.items.values()]
    .filter((i) => i.rev > since && kinds.includes(i.kind) && !(since === 0 && i.deleted))
    .sort((a, b) => a.rev - b.rev);
  const page = after.slice(0, state.pageSize);
  // While `more` is true the answer's rev is the head revision, past items not yet sent.
  return { json: { ok: true, items: page, more: after.length > page.length, rev: u.rev, full: false } };
});

const push = withAuth((req, who) => {
  const u = who.user;
  const items = req.json && Array.isArray(req.json.items) ? req.json.items : null;
  if (!items) return err(400, 'bad_request', 'items missing');
  if (items.length > LIMIT_ITEMS || Buffer.byteLength(req.body) > LIMIT_BYTES) return err(413, 'too_large', 'The request is too large');
  const accepted = [];
  const conflicts = [];
  for (const it of items) {
    const id = it.kind + ':' + it.key;
    const have = u.items.get(id);
    const baseRev = Number(it.base_rev) || 0;
    const stale = baseRev !== (have ? have.rev : 0);
    // A line added again over a deletion mark is taken: there is nothing of the account's to keep.
    const readd = have && have.deleted && !it.deleted && baseRev === 0;
    if (stale && !readd) {
      conflicts.push(have);
      continue;
    }
    const saved = it.deleted ? put(u, it.kind, it.key, { deleted: true }) : put(u, it.kind, it.key, { deleted: false, data: it.data });
    accepted.push({ kind: saved.kind, key: saved.key, rev: saved.rev });
  }
  return { json: { ok: true, accepted, conflicts } };
});

// ---- What tests do on the account side (another computer, the service's housekeeping) ----

const control = {
  reset,
  user: (email) => state.users.get(String(email).toLowerCase()) || null,
  setPageSize: (n) => { state.pageSize = n; },
  setAccessLifetime: (s) => { state.accessLifetime = s; },
  // Another client changes or deletes an item.
  setLine: (email, kind, key, line, t, extra) => put(control.user(email), kind, key, { deleted: false, data: Object.assign({ line, t: t || Date.now(), i: 0, prev: '' }, extra || {}) }),
  setSetting: (email, key, v, t) => put(control.user(email), 'setting', key, { deleted: false, data: { v, t: t || Date.now() } }),
  deleteItem: (email, kind, key) => put(control.user(email), kind, key, { deleted: true }),
  // Deletion marks up to the head are purged: a pull from an older revision is answered `full`.
  purge: (email) => {
    const u = control.user(email);
    for (const [id, i] of u.items) if (i.deleted) u.items.delete(id);
    u.purgedUpTo = u.rev;
  },
  items: (email) => [...control.user(email).items.values()],
  devices: (email) => [...state.devices.values()].filter((d) => d.uid === control.user(email).id),
  revokeAll: (email, kind) => {
    for (const d of control.devices(email)) if (!kind || d.kind === kind) d.revoked = true;
  },
  lastCode: (email) => (state.codes.get(String(email).toLowerCase()) || {}).code || null,
};

module.exports = {
  names: ['account'],
  routes: {
    'POST /v1/auth/email/start': start,
    'POST /v1/auth/email/verify': verify,
    'POST /v1/auth/refresh': refresh,
    'POST /v1/auth/logout': logout,
    'GET /v1/me': me,
    'DELETE /v1/me': deleteMe,
    'DELETE /v1/me/devices/*': revokeDevice,
    'GET /v1/export': exportData,
    'GET /v1/sync/summary': summary,
    'GET /v1/sync': pull,
    'POST /v1/sync': push,
  },
  control,
};
