// Settings sync: the item-wise three-way merge between this installation, the account and
// the base (what both sides last agreed on), the upload batches and one sync round. The
// merge rules and the wire items are shared with the browser extension's copy: identities
// must come out the same in every client.

var OV_SYNC_SETTINGS = [
  "incomingEngine", "outgoingEngine", "incomingTarget", "outgoingTarget", "formality",
  "backTranslate", "deepseekModel", "qwenModel", "uiLang", "industry"
];
var OV_SYNC_TEXTS = ["glossary", "phrases", "companyInfo"];
var OV_SYNC_KEYS = OV_SYNC_SETTINGS.concat(OV_SYNC_TEXTS);
var OV_SYNC_FIELD = { glossary: "glossary", phrase: "phrases", company: "companyInfo" };
var OV_SYNC_LINE_KINDS = ["glossary", "phrase", "company"];
var OV_SYNC_STATE_KEYS = {
  ovRefresh: "", ovAccount: null, ovSyncOn: null, ovSyncBase: null, ovSyncTimes: {}, ovSyncConflicts: [], ovSyncState: null
};
var OV_SYNC_BATCH_BYTES = 900 * 1024;
var OV_SYNC_BATCH_ITEMS = 200;
var OV_SYNC_MAX_PULLS = 40;
var OV_SYNC_MAX_PUSHES = 3;
var OV_SYNC_MAX_CONFLICTS = 200;
var OV_SYNC_PULL_PATH = "/v1/sync?kinds=setting,glossary,phrase,company&since=";
// A conflict entry for an item the service refused for its size (shown on the cards).
var OV_SYNC_TOO_LARGE = "toolarge";

function ovSyncKindOfField(field) {
  for (var kind in OV_SYNC_FIELD) if (OV_SYNC_FIELD[kind] === field) return kind;
  return null;
}

function ovSyncSplitId(id) {
  var at = String(id).indexOf(":");
  if (at < 0) return null;
  var kind = id.slice(0, at);
  if (kind !== "setting" && !ovOwn(OV_SYNC_FIELD, kind)) return null;
  return { kind: kind, key: id.slice(at + 1) };
}

// ---- Line keys ----------------------------------------------------------------------------

function ovKeyBefore(t, signs) {
  for (var i = 0; i < t.length; i++) {
    if (signs.indexOf(t[i]) < 0) continue;
    var head = t.slice(0, i).trim();
    if (head) return head;
  }
  return "";
}

function ovLineKey(kind, line) {
  var t = String(line == null ? "" : line).trim();
  if (!t) return "";
  var key = "";
  if (kind === "glossary") key = ovKeyBefore(t, "=＝");
  else if (kind === "phrase") key = ovKeyBefore(t, "|｜");
  else if (kind === "company") {
    var m = /[:：]/.exec(t);
    if (m && m.index >= 1 && m.index <= 20) key = t.slice(0, m.index);
  }
  if (!key) key = t;
  return key.trim().slice(0, 190);
}

function ovParseLines(kind, text) {
  var out = [];
  var seen = Object.create(null);
  String(text == null ? "" : text).split("\n").forEach(function (raw) {
    var line = raw.replace(/\s+$/u, "");
    var key = ovLineKey(kind, line);
    if (!key) return;
    seen[key] = (seen[key] || 0) + 1;
    out.push({ key: seen[key] > 1 ? key + "#" + seen[key] : key, text: line, index: out.length });
  });
  return out;
}

// ---- Items --------------------------------------------------------------------------------

function ovSyncPick(v) {
  return Array.isArray(v) ? v.join("\n") : v;
}

function ovSyncJson(v) {
  return JSON.stringify(v === undefined ? null : v);
}

function ovSyncText(values, defaults, field) {
  var v = values && values[field] !== undefined ? values[field] : ovSyncPick(defaults && defaults[field]);
  v = ovSyncPick(v);
  return typeof v === "string" ? v : v == null ? "" : String(v);
}

function ovLocalItems(values, defaults) {
  var items = {};
  OV_SYNC_SETTINGS.forEach(function (k) {
    var v = values && values[k] !== undefined ? values[k] : defaults && defaults[k];
    var val = ovSyncJson(v);
    items["setting:" + k] = { kind: "setting", key: k, val: val, isDefault: val === ovSyncJson(defaults && defaults[k]) };
  });
  OV_SYNC_LINE_KINDS.forEach(function (kind) {
    ovParseLines(kind, ovSyncText(values, defaults, OV_SYNC_FIELD[kind])).forEach(function (line) {
      items[kind + ":" + line.key] = { kind: kind, key: line.key, val: line.text };
    });
  });
  return items;
}

function ovRemoteVal(item) {
  if (!item || item.deleted || !item.data || typeof item.data !== "object") return null;
  if (item.kind === "setting") return ovSyncJson(item.data.v);
  return typeof item.data.line === "string" ? item.data.line : null;
}

// The account items by identity, a later one replacing an earlier one; unknown kinds dropped.
function ovSyncIndex(items) {
  var index = new Map();
  (Array.isArray(items) ? items : []).forEach(function (item) {
    if (!item || typeof item !== "object" || typeof item.key !== "string") return;
    var id = item.kind + ":" + item.key;
    if (!ovSyncSplitId(id)) return;
    index.set(id, item);
  });
  return index;
}

function ovSyncRev(item) {
  var n = Number(item && item.rev);
  return isFinite(n) ? n : 0;
}

// ---- Merge --------------------------------------------------------------------------------

function ovSyncTimeOf(times, kind, key) {
  var name = kind === "setting" ? key : OV_SYNC_FIELD[kind];
  var t = times && Number(times[name]);
  return t > 0 ? t : 0;
}

function ovSyncMerge(local, baseItems, accountItems, first, full, times, now) {
  var remote = ovSyncIndex(accountItems);
  var base = Object.assign({}, baseItems || {});
  var out = {
    apply: new Map(), push: [], conflicts: [], base: base,
    summary: { fromAccount: { glossary: 0, phrase: 0, company: 0 }, uploaded: 0, settings: [], conflicts: 0 }
  };
  var ids = [];
  var seen = new Set();
  [Object.keys(local || {}), Object.keys(baseItems || {}), Array.from(remote.keys())].forEach(function (list) {
    list.forEach(function (id) {
      if (!seen.has(id) && ovSyncSplitId(id)) {
        seen.add(id);
        ids.push(id);
      }
    });
  });
  ids.forEach(function (id) {
    var part = ovSyncSplitId(id);
    var item = remote.get(id) || null;
    if (!first && full && !item && base[id]) item = { kind: part.kind, key: part.key, deleted: true, rev: base[id].rev };
    var ctx = {
      id: id, kind: part.kind, key: part.key, item: item, loc: local[id] || null,
      L: local[id] ? local[id].val : null, B: base[id] ? base[id].val : null, R: ovRemoteVal(item),
      T: ovSyncTimeOf(times, part.kind, part.key), now: now
    };
    (first ? ovSyncMergeFirst : ovSyncMergeNormal)(ctx, out);
  });
  return out;
}

function ovSyncConflict(out, c, kept, other, from) {
  if (c.kind === "setting") return;
  out.conflicts.push({ id: c.id, kind: c.kind, key: c.key, kept: kept, other: other, from: from, at: c.now });
  out.summary.conflicts++;
}

function ovSyncTake(out, c) {
  out.apply.set(c.id, c.R);
  if (c.R === null) delete out.base[c.id];
  else out.base[c.id] = { rev: ovSyncRev(c.item), val: c.R };
}

function ovSyncUpload(out, c, baseRev) {
  out.push.push({ id: c.id, kind: c.kind, key: c.key, base_rev: baseRev, val: c.L });
}

function ovSyncMergeFirst(c, out) {
  var own = c.L !== null && !(c.kind === "setting" && c.loc && c.loc.isDefault);
  if (c.R !== null) {
    if (c.L !== c.R) {
      out.apply.set(c.id, c.R);
      if (!own) {
        if (c.kind !== "setting") out.summary.fromAccount[c.kind]++;
      } else if (c.kind === "setting") {
        out.summary.settings.push(c.key);
      } else {
        ovSyncConflict(out, c, c.R, c.L, "account");
      }
    }
    out.base[c.id] = { rev: ovSyncRev(c.item), val: c.R };
  } else if (own) {
    ovSyncUpload(out, c, 0);
    out.summary.uploaded++;
  }
}

function ovSyncMergeNormal(c, out) {
  var accountChanged = !!c.item && c.R !== c.B;
  var neverSynced = c.kind === "setting" && !out.base[c.id] && c.loc && c.loc.isDefault;
  var localChanged = c.L !== c.B && !neverSynced;
  var revNow = c.item ? ovSyncRev(c.item) : out.base[c.id] ? out.base[c.id].rev : 0;
  if (!accountChanged && !localChanged) {
    if (c.item && c.R !== null) out.base[c.id] = { rev: ovSyncRev(c.item), val: c.R };
  } else if (accountChanged && !localChanged) {
    ovSyncTake(out, c);
  } else if (!accountChanged) {
    ovSyncUpload(out, c, revNow);
  } else if (c.R === c.L) {
    if (c.R === null) delete out.base[c.id];
    else out.base[c.id] = { rev: ovSyncRev(c.item), val: c.R };
  } else if (c.R === null) {
    ovSyncUpload(out, c, ovSyncRev(c.item));
  } else if (c.L === null) {
    ovSyncTake(out, c);
  } else {
    var remoteT = Number(c.item.data && c.item.data.t) || 0;
    if (remoteT >= c.T) {
      ovSyncTake(out, c);
      ovSyncConflict(out, c, c.R, c.L, "other");
    } else {
      ovSyncUpload(out, c, ovSyncRev(c.item));
      ovSyncConflict(out, c, c.L, c.R, "mine");
    }
  }
}

// ---- Applying -----------------------------------------------------------------------------

// changes: Map key -> new line (null removes it); hints: account items of the kind, in the
// order sent, as { key, prev, i, line }.
function ovApplyLines(kind, text, changes, hints, accountOrder) {
  var ch = changes instanceof Map ? changes : new Map(Object.entries(changes || {}));
  var hintList = Array.isArray(hints) ? hints : [];
  if (accountOrder) return ovApplyAccountOrder(kind, text, ch, hintList);
  var hintOf = new Map();
  hintList.forEach(function (h) { hintOf.set(h.key, h); });
  var out = [];
  var seen = Object.create(null);
  var placed = new Set();
  var src = String(text == null ? "" : text);
  (src === "" ? [] : src.split("\n")).forEach(function (raw) {
    var key = ovLineKey(kind, raw.replace(/\s+$/u, ""));
    if (key) {
      seen[key] = (seen[key] || 0) + 1;
      if (seen[key] > 1) key = key + "#" + seen[key];
    }
    if (key && ch.has(key)) {
      placed.add(key);
      if (ch.get(key) !== null) out.push({ key: key, text: ch.get(key) });
      return;
    }
    out.push({ key: key || null, text: raw });
  });
  ch.forEach(function (line, key) {
    if (placed.has(key) || line === null) return;
    var hint = hintOf.get(key);
    var prev = hint && typeof hint.prev === "string" ? hint.prev : "";
    var at = prev ? out.findIndex(function (l) { return l.key === prev; }) : -1;
    if (at >= 0) out.splice(at + 1, 0, { key: key, text: line });
    else out.push({ key: key, text: line });
  });
  return out.map(function (l) { return l.text; }).join("\n");
}

function ovApplyAccountOrder(kind, text, ch, hints) {
  var live = hints
    .filter(function (h) { return typeof h.line === "string"; })
    .map(function (h, n) { return { h: h, n: n, i: Number(h.i) || 0 }; })
    .sort(function (a, b) { return a.i - b.i || a.n - b.n; });
  var liveKeys = new Set(live.map(function (x) { return x.h.key; }));
  var lines = live.map(function (x) {
    var taken = ch.has(x.h.key) ? ch.get(x.h.key) : null;
    return taken !== null ? taken : x.h.line;
  });
  ovParseLines(kind, text).forEach(function (l) {
    if (!liveKeys.has(l.key)) lines.push(l.text);
  });
  return lines.join("\n");
}

function ovSyncHints(accountItems, kind) {
  var hints = [];
  ovSyncIndex(accountItems).forEach(function (item) {
    if (item.kind !== kind) return;
    var d = item.data && typeof item.data === "object" && !item.deleted ? item.data : {};
    hints.push({ key: item.key, prev: d.prev, i: d.i, line: typeof d.line === "string" ? d.line : undefined });
  });
  return hints;
}

function ovSyncApply(values, apply, accountItems, defaults, first) {
  var patch = {};
  var byKind = { glossary: new Map(), phrase: new Map(), company: new Map() };
  apply.forEach(function (val, id) {
    var part = ovSyncSplitId(id);
    if (!part) return;
    if (part.kind !== "setting") {
      byKind[part.kind].set(part.key, val);
      return;
    }
    if (val === null) return;
    var current = values && values[part.key] !== undefined ? values[part.key] : defaults && defaults[part.key];
    if (ovSyncJson(current) !== val) patch[part.key] = JSON.parse(val);
  });
  OV_SYNC_LINE_KINDS.forEach(function (kind) {
    var hints = ovSyncHints(accountItems, kind);
    var accountOrder = !!first && kind === "company" && hints.length > 0;
    if (!byKind[kind].size && !accountOrder) return;
    var field = OV_SYNC_FIELD[kind];
    var old = ovSyncText(values, defaults, field);
    var text = ovApplyLines(kind, old, byKind[kind], hints, accountOrder);
    if (text !== old) patch[field] = text;
  });
  return patch;
}

function ovSyncData(entry, values, times, now) {
  if (entry.kind === "setting") {
    var t = times && Number(times[entry.key]);
    return { v: JSON.parse(entry.val), t: t > 0 ? t : now };
  }
  var field = OV_SYNC_FIELD[entry.kind];
  var lines = ovParseLines(entry.kind, ovSyncText(values, {}, field));
  var at = lines.findIndex(function (l) { return l.key === entry.key; });
  var ft = times && Number(times[field]);
  return { line: entry.val, t: ft > 0 ? ft : now, i: at >= 0 ? at : 0, prev: at > 0 ? lines[at - 1].key : "" };
}

// The stored list and the round's conflicts, one per identity. Entries leave when they are
// settled: equal texts, a line gone, or a line the user changed meanwhile. The 200-entry cap
// drops the oldest entries whose lost text came from elsewhere; an entry that holds this
// computer's own text as the one not in use is never dropped for room.
function ovMergeConflicts(old, fresh, local) {
  var list = [];
  var at = new Map();
  (Array.isArray(old) ? old : []).concat(Array.isArray(fresh) ? fresh : []).forEach(function (c) {
    if (!c || typeof c !== "object" || typeof c.id !== "string") return;
    if (at.has(c.id)) list[at.get(c.id)] = c;
    else {
      at.set(c.id, list.length);
      list.push(c);
    }
  });
  list = list.filter(function (c) {
    var mine = local && local[c.id];
    return c.kept !== c.other && !!mine && mine.val === c.kept;
  });
  var spare = list.length - OV_SYNC_MAX_CONFLICTS;
  if (spare <= 0) return list;
  return list.filter(function (c) {
    if (spare > 0 && c.from === "mine") {
      spare--;
      return false;
    }
    return true;
  });
}

function ovUseOther(values, conflict) {
  var field = OV_SYNC_FIELD[conflict.kind];
  if (!field) return {};
  var patch = {};
  patch[field] = ovApplyLines(conflict.kind, ovSyncText(values, {}, field), new Map([[conflict.key, conflict.other]]), [], false);
  return patch;
}

function ovByteLen(text) {
  var s = String(text);
  var n = 0;
  for (var i = 0; i < s.length; i++) {
    var c = s.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length && (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Batches of { entry, body, size }: at most 200 items and 921,600 bytes each; an item larger
// than the limit travels alone.
function ovSyncBatches(list, bodyOf) {
  var batches = [];
  var cur = [];
  var bytes = 0;
  list.forEach(function (entry) {
    var body = bodyOf(entry);
    var size = ovByteLen(JSON.stringify(body)) + 1;
    if (cur.length && (bytes + size > OV_SYNC_BATCH_BYTES || cur.length >= OV_SYNC_BATCH_ITEMS)) {
      batches.push(cur);
      cur = [];
      bytes = 0;
    }
    cur.push({ entry: entry, body: body, size: size });
    bytes += size;
  });
  if (cur.length) batches.push(cur);
  return batches;
}

function ovSyncCounts(values, defaults) {
  var counts = { setting: 0, glossary: 0, phrase: 0, company: 0 };
  var items = ovLocalItems(values, defaults);
  Object.keys(items).forEach(function (id) {
    var item = items[id];
    if (item.kind === "setting" && item.isDefault) return;
    counts[item.kind]++;
  });
  return counts;
}

// ---- Rounds -------------------------------------------------------------------------------

function ovSyncDefaults(defaults) {
  var d = {};
  OV_SYNC_KEYS.forEach(function (k) { d[k] = ovSyncPick(defaults ? defaults[k] : undefined); });
  return Object.assign(d, OV_SYNC_STATE_KEYS);
}

function ovSyncRead(access, defaults) {
  return access.get(ovSyncDefaults(defaults));
}

function ovSyncReady(st) {
  return !!st && typeof st.ovRefresh === "string" && st.ovRefresh !== "" && !!st.ovAccount && st.ovSyncOn === true;
}

function ovSyncSameId(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

function ovSyncFailState(prev, res, now) {
  var p = prev && typeof prev === "object" ? prev : {};
  return Object.assign({}, p, { ok: false, error: res.error.message, failedAt: now });
}

// Pulls from the base's revision. The cursor is the answer's revision only when the pull
// ended; after a pull cut short it is the revision of the last item received. A full
// listing that did not end counts as not full: nothing is inferred from what it lacked.
async function ovSyncPull(access, since) {
  var cursor = since;
  var collected = [];
  var sawFull = false;
  for (var n = 0; n < OV_SYNC_MAX_PULLS; n++) {
    var res = await access.authed("GET", OV_SYNC_PULL_PATH + since);
    if (!res.ok) return { failure: res };
    var d = res.data;
    var items = Array.isArray(d.items) ? d.items : [];
    if (d.full && !sawFull) {
      sawFull = true;
      since = 0;
      cursor = 0;
      collected = [];
      continue;
    }
    collected = collected.concat(items);
    if (!d.more) {
      var head = Number(d.rev);
      var last = items.length ? ovSyncRev(items[items.length - 1]) : since;
      return { items: collected, cursor: isFinite(head) && head >= last ? head : last, full: sawFull, complete: true };
    }
    if (!items.length) break;
    since = ovSyncRev(items[items.length - 1]);
    cursor = since;
  }
  return { items: collected, cursor: sawFull ? 0 : cursor, full: false, complete: false };
}

function ovSyncUploadBody(entry, values, times, now) {
  if (entry.val === null) return { kind: entry.kind, key: entry.key, base_rev: entry.base_rev, deleted: true };
  return { kind: entry.kind, key: entry.key, base_rev: entry.base_rev, data: ovSyncData(entry, values, times, now) };
}

function ovSyncTooLargeKnown(conflicts, entry) {
  return (conflicts || []).some(function (c) {
    return c && c.from === OV_SYNC_TOO_LARGE && c.id === entry.id && c.kept === entry.val;
  });
}

function ovSyncRefusedForSize(batch, res) {
  return batch.length === 1 && batch[0].size > OV_SYNC_BATCH_BYTES && res.status >= 400 && res.status < 500 && res.status !== 401;
}

// Uploads in up to three rounds; the account's newer items that come back are merged again.
async function ovSyncPush(access, w, st, now) {
  var list = w.push;
  for (var round = 0; round < OV_SYNC_MAX_PUSHES && list.length; round++) {
    var todo = list.filter(function (e) { return !ovSyncTooLargeKnown(st.ovSyncConflicts, e); });
    var batches = ovSyncBatches(todo, function (e) { return ovSyncUploadBody(e, w.values, st.ovSyncTimes, now); });
    var returned = [];
    for (var b = 0; b < batches.length; b++) {
      var batch = batches[b];
      var res = await access.authed("POST", "/v1/sync", { items: batch.map(function (x) { return x.body; }) });
      if (!res.ok) {
        if (res.error.code === "signed_out") return { signedOut: true };
        if (ovSyncRefusedForSize(batch, res)) {
          var e = batch[0].entry;
          if (e.kind !== "setting") w.conflicts.push({ id: e.id, kind: e.kind, key: e.key, kept: e.val, other: "", from: OV_SYNC_TOO_LARGE, at: now });
          continue;
        }
        return { failure: res };
      }
      ovSyncAccepted(w, batch, res.data.accepted);
      if (Array.isArray(res.data.conflicts)) returned = returned.concat(res.data.conflicts);
    }
    if (!returned.length) return {};
    var m = ovSyncMerge(ovLocalItems(w.values, w.defaults), w.base, returned, false, false, st.ovSyncTimes, now);
    ovSyncLay(w, m);
    list = m.push;
  }
  return {};
}

// Accepted entries settle the base; one that names no item of the batch is ignored.
function ovSyncAccepted(w, batch, accepted) {
  (Array.isArray(accepted) ? accepted : []).forEach(function (a) {
    if (!a || typeof a !== "object") return;
    var hit = batch.find(function (x) { return x.entry.kind === a.kind && x.entry.key === a.key; });
    if (!hit) return;
    if (hit.entry.val === null) delete w.base[hit.entry.id];
    else w.base[hit.entry.id] = { rev: ovSyncRev(a), val: hit.entry.val };
  });
}

// Lays one merge over the working state: its changes, its base, its conflicts.
function ovSyncLay(w, m) {
  m.apply.forEach(function (val, id) { w.apply.set(id, val); });
  w.values = Object.assign({}, w.start, ovSyncApply(w.start, w.apply, w.accountItems, w.defaults, w.first));
  w.base = m.base;
  w.conflicts = w.conflicts.concat(m.conflicts);
}

// Only what still holds the value the round read at its start is written: a line or a
// setting changed in another window meanwhile keeps the new value (its change and the
// account's are met again by the next round), and the base of such an item stays as it was.
function ovSyncSettle(w, startLocal, fresh) {
  var freshLocal = ovLocalItems(fresh, w.defaults);
  var moved = function (id) {
    var a = startLocal[id] ? startLocal[id].val : null;
    var b = freshLocal[id] ? freshLocal[id].val : null;
    return a !== b;
  };
  var apply = new Map();
  w.apply.forEach(function (val, id) {
    if (moved(id)) {
      if (w.startBase[id]) w.base[id] = w.startBase[id];
      else delete w.base[id];
    } else apply.set(id, val);
  });
  var patch = ovSyncApply(fresh, apply, w.accountItems, w.defaults, w.first);
  var conflicts = w.conflicts.filter(function (c) { return !moved(c.id); });
  var after = ovLocalItems(Object.assign({}, fresh, patch), w.defaults);
  return { patch: patch, conflicts: ovMergeConflicts(fresh.ovSyncConflicts, conflicts, after) };
}

async function ovSyncRound(access, defaults) {
  var st = await ovSyncRead(access, defaults);
  if (!ovSyncReady(st)) return { done: false };
  var now = Date.now();
  var uid = st.ovAccount.id;
  var first = !(st.ovSyncBase && typeof st.ovSyncBase === "object" && ovSyncSameId(st.ovSyncBase.uid, uid));
  var startBase = first ? {} : Object.assign({}, st.ovSyncBase.items || {});
  var since = first ? 0 : Number(st.ovSyncBase.rev) || 0;

  var pull = await ovSyncPull(access, since);
  if (pull.failure) {
    if (pull.failure.error.code === "signed_out") return { done: false, signedOut: true };
    await access.set({ ovSyncState: ovSyncFailState(st.ovSyncState, pull.failure, now) });
    return { done: false, error: pull.failure.error.message };
  }

  var d = ovSyncDefaults(defaults);
  var startLocal = ovLocalItems(st, d);
  var m = ovSyncMerge(startLocal, startBase, pull.items, first, pull.full, st.ovSyncTimes, now);
  var w = {
    start: st, values: st, apply: new Map(), base: {}, conflicts: [], startBase: startBase,
    accountItems: pull.items, defaults: d, first: first
  };
  ovSyncLay(w, m);
  w.push = m.push;

  var pushed = await ovSyncPush(access, w, st, now);
  if (pushed.signedOut) return { done: false, signedOut: true };

  var fresh = await ovSyncRead(access, defaults);
  if (!ovSyncReady(fresh) || !ovSyncSameId(fresh.ovAccount.id, uid)) return { done: false };
  var settled = ovSyncSettle(w, startLocal, fresh);
  var state;
  if (pushed.failure) state = ovSyncFailState(fresh.ovSyncState, pushed.failure, Date.now());
  else {
    state = { at: Date.now(), ok: true };
    if (first) state.first = Object.assign({}, m.summary, { at: state.at });
  }
  var write = Object.assign({}, settled.patch, {
    ovSyncBase: { uid: uid, rev: pull.cursor, items: w.base },
    ovSyncConflicts: settled.conflicts,
    ovSyncState: state
  });
  await access.set(write);
  return { done: true, patch: settled.patch, state: state };
}

// After a store notice: records the change time of each synced key that differs from the
// base; answers whether a round should follow.
async function ovSyncNoteChange(access, defaults, changedKeys) {
  var keys = (Array.isArray(changedKeys) ? changedKeys : []).filter(function (k) { return OV_SYNC_KEYS.indexOf(k) >= 0; });
  if (!keys.length) return false;
  var st = await ovSyncRead(access, defaults);
  if (!st.ovRefresh) return false;
  var base = (st.ovSyncBase && st.ovSyncBase.items) || {};
  var local = ovLocalItems(st, ovSyncDefaults(defaults));
  var changed = keys.filter(function (k) {
    if (OV_SYNC_SETTINGS.indexOf(k) >= 0) {
      var id = "setting:" + k;
      return (local[id] ? local[id].val : null) !== (base[id] ? base[id].val : null);
    }
    var kind = ovSyncKindOfField(k);
    var mine = Object.keys(local).filter(function (id) { return local[id].kind === kind; });
    var theirs = Object.keys(base).filter(function (id) { return id.indexOf(kind + ":") === 0; });
    if (mine.length !== theirs.length) return true;
    return mine.some(function (id) { return !base[id] || base[id].val !== local[id].val; });
  });
  if (!changed.length) return false;
  var now = Date.now();
  var times = Object.assign({}, st.ovSyncTimes && typeof st.ovSyncTimes === "object" ? st.ovSyncTimes : {});
  changed.forEach(function (k) { times[k] = now; });
  await access.set({ ovSyncTimes: times });
  return ovSyncReady(st);
}
