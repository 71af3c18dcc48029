// The update check: about once a day the public version file is read; a newer version is
// shown on the About page, in the tray labels (the popup page reads the record) and once per
// version in a notification. It downloads and installs nothing.

function ovSiteBase() {
  var table = typeof OV_ENDPOINTS === "object" && OV_ENDPOINTS ? OV_ENDPOINTS : null;
  var base = table && typeof table.site === "string" && table.site ? table.site : "https://orvanta.com";
  return base.replace(/\/+$/, "");
}

var OV_DESK_UPDATE_URL = ovSiteBase() + "/update-desktop.json";
var OV_DESK_PAGE = "desktop.html";
var OV_DESK_CHECK_EVERY = 72000000;
var OV_DESK_RETRY = 3600000;
var OV_DESK_FAILED = "连不上官网，稍后再试";
var OV_DESK_VERSION_RE = /^\d+(\.\d+){1,3}$/;

function ovDeskVerCmp(a, b) {
  var pa = String(a == null ? "" : a).split(".");
  var pb = String(b == null ? "" : b).split(".");
  var part = function (list, i) {
    var m = /^\d+/.exec(list[i] || "");
    return m ? parseInt(m[0], 10) : 0;
  };
  for (var i = 0; i < Math.max(pa.length, pb.length); i++) {
    var x = part(pa, i);
    var y = part(pb, i);
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}

function ovDeskUpdateDue(rec, now) {
  if (!rec || typeof rec !== "object" || typeof rec.checkedAt !== "number") return true;
  return now - rec.checkedAt >= (rec.error ? OV_DESK_RETRY : OV_DESK_CHECK_EVERY);
}

function ovDeskUpdateForVersion(rec, current) {
  if (!rec || typeof rec !== "object") return null;
  var out = Object.assign({}, rec, { current: String(current) });
  out.hasNew = !out.error && typeof out.latest === "string" && ovDeskVerCmp(out.latest, current) > 0;
  return out;
}

var OV_DESK_VERSION = null;

function ovDeskRunningVersion() {
  if (!OV_DESK_VERSION) {
    OV_DESK_VERSION = ovInvoke("app_info").then(
      function (info) { return info && info.version ? String(info.version) : "0.0.0"; },
      function () { OV_DESK_VERSION = null; return "0.0.0"; }
    );
  }
  return OV_DESK_VERSION;
}

async function ovDeskReadUpdate() {
  var current = await ovDeskRunningVersion();
  var got = await OV_STORE.get({ updateCheck: true, ovDeskUpdate: null, ovDeskUpdateNotified: "" });
  return {
    updateCheck: got.updateCheck,
    ovDeskUpdate: ovDeskUpdateForVersion(got.ovDeskUpdate, current),
    ovDeskUpdateNotified: got.ovDeskUpdateNotified,
    current: current
  };
}

function ovDeskNotes(list) {
  if (!Array.isArray(list)) return [];
  return list.slice(0, 8).map(function (n) { return String(n == null ? "" : n).slice(0, 200); });
}

function ovDeskUpdateRec(file, current, now) {
  if (!file || typeof file !== "object" || Array.isArray(file)) return null;
  var v = file.version;
  if (typeof v === "number") v = String(v);
  if (typeof v !== "string" || !OV_DESK_VERSION_RE.test(v)) return null;
  var rec = {
    latest: v,
    date: typeof file.date === "string" ? file.date.slice(0, 10) : "",
    notes: ovDeskNotes(file.notes),
    notes_en: ovDeskNotes(file.notes_en),
    checkedAt: now
  };
  return ovDeskUpdateForVersion(rec, current);
}

async function ovDeskFetchFile(now) {
  try {
    var res = await OV_FETCH(OV_DESK_UPDATE_URL + "?t=" + Math.floor(now / 3600000), {
      method: "GET",
      signal: AbortSignal.timeout(15000)
    });
    if (!(res.status >= 200 && res.status <= 299)) return null;
    return JSON.parse(await res.text());
  } catch (e) {
    return null;
  }
}

async function ovDeskCheckUpdate(force) {
  var st = await ovDeskReadUpdate();
  var now = Date.now();
  if (!force && (st.updateCheck === false || !ovDeskUpdateDue(st.ovDeskUpdate, now))) return st.ovDeskUpdate;
  var rec = ovDeskUpdateRec(await ovDeskFetchFile(now), st.current, now);
  if (!rec) {
    var kept = Object.assign({}, st.ovDeskUpdate || {}, { checkedAt: now, error: OV_DESK_FAILED });
    rec = ovDeskUpdateForVersion(kept, st.current);
  }
  await OV_STORE.set({ ovDeskUpdate: rec });
  if (rec.hasNew && st.ovDeskUpdateNotified !== rec.latest) {
    await OV_STORE.set({ ovDeskUpdateNotified: rec.latest });
    try {
      await ovInvoke("notify", {
        title: tr("Orvanta 有新版本 v{v}", { v: rec.latest }),
        body: tr("打开设置 → 关于，看看更新了什么并下载")
      });
    } catch (e) {
      // A notification that cannot be shown is not retried: the About page still shows it.
    }
  }
  return rec;
}

function ovDeskUpdateNotes(rec) {
  if (!rec) return [];
  if (ovUiLangIsEn() && Array.isArray(rec.notes_en) && rec.notes_en.length) return rec.notes_en;
  return Array.isArray(rec.notes) ? rec.notes : [];
}

function ovUiLangIsEn() {
  return typeof OV_LANG !== "undefined" && OV_LANG === "en";
}
