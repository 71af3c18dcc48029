// The account service layer: every call to the maker's account service goes through ovApi;
// authenticated calls get their access credential from the native side (account_access),
// which alone exchanges and rotates credentials. No function here throws to its caller:
// every call answers { ok, status, data } or { ok: false, status, error: { code, message } }.
// Loaded by the toolbar window (background sync) and the settings window (account page).

function ovAccountBase() {
  var table = typeof OV_ENDPOINTS === "object" && OV_ENDPOINTS ? OV_ENDPOINTS : null;
  var base = table && typeof table.account === "string" && table.account ? table.account : "https://api.orvanta.com";
  return base.replace(/\/+$/, "");
}

var OV_API = ovAccountBase();
var OV_CONSENT_VERSION = "2026-10-21";
var OV_ACCOUNT_KEYS = [
  "ovRefresh", "ovAccount", "ovSyncBase", "ovSyncTimes", "ovSyncConflicts", "ovSyncState", "ovSyncOn",
  "ovDealSyncOn", "ovDealSyncBase", "ovDealSyncTimes", "ovDealSyncState", "ovDealDupes", "ovDealNotSame",
  "ovWaSyncBase", "ovWaDeals"
];
var OV_API_TIMEOUT_MS = 15000;

// The device name this installation signs in with, and shows for "desktop" devices.
function ovDesktopDeviceName() {
  return tr("Linux 桌面版");
}

function ovUiLang() {
  return typeof OV_LANG !== "undefined" && OV_LANG === "en" ? "en" : "zh";
}

function ovApiFail(status, error) {
  var e = Object.assign({}, error && typeof error === "object" && !Array.isArray(error) ? error : {});
  if (typeof e.code !== "string" || !e.code) e.code = "server_error";
  if (typeof e.message !== "string" || !e.message) e.message = tr("服务器出了点问题，请稍后再试");
  return { ok: false, status: status, error: e };
}

function ovNetworkFail(timedOut) {
  return {
    ok: false,
    status: 0,
    error: {
      code: "network",
      message: timedOut ? tr("Orvanta 服务器没有响应，请稍后再试") : tr("连不上 Orvanta 服务器，请检查网络后再试")
    }
  };
}

async function ovApi(method, path, body, access) {
  var headers = { "Accept-Language": ovUiLang() === "en" ? "en" : "zh-CN" };
  var init = { method: method, headers: headers };
  if (body !== undefined && body !== null) {
    headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  if (access) headers.Authorization = "Bearer " + access;
  var signal = AbortSignal.timeout(OV_API_TIMEOUT_MS);
  init.signal = signal;
  var res;
  try {
    res = await OV_FETCH(OV_API + path, init);
  } catch (e) {
    var timedOut = signal.aborted || (e && (e.name === "TimeoutError" || e.name === "AbortError"));
    return ovNetworkFail(!!timedOut);
  }
  var data = null;
  try {
    data = JSON.parse(await res.text());
  } catch (e) {
    data = null;
  }
  var status = Number(res.status) || 0;
  if (status >= 200 && status <= 299 && data && typeof data === "object" && data.ok) {
    return { ok: true, status: status, data: data };
  }
  return ovApiFail(status, data && typeof data === "object" ? data.error : null);
}

var OV_SIGNED_OUT_MESSAGE = "这台电脑已经退出登录，请重新登录";

function ovSignedOut() {
  return { ok: false, status: 401, error: { code: "signed_out", message: tr(OV_SIGNED_OUT_MESSAGE) } };
}
// A fresh failure each time it is read, so a caller may change what it got.
Object.defineProperty(globalThis, "OV_SIGNED_OUT", { get: ovSignedOut, configurable: true });

async function ovAccessToken(force) {
  try {
    var access = await ovInvoke("account_access", { force: !!force });
    return { ok: true, access: access };
  } catch (e) {
    var text = e && typeof e === "object" && "message" in e ? String(e.message) : String(e);
    if (text === "signed_out") return ovSignedOut();
    if (text === "network") return ovApiFail(0, { code: "network", message: tr("连不上 Orvanta 服务器，请检查网络后再试") });
    return ovApiFail(500, null);
  }
}

async function ovForgetAccount() {
  try {
    await OV_STORE.remove(OV_ACCOUNT_KEYS.slice());
  } catch (e) {
    // The store is local; a refusal here leaves nothing else to do.
  }
  try {
    await ovInvoke("account_set_access", { refresh: "", access: "", expiresIn: 0 });
  } catch (e) {
    // The native cache follows the stored credential anyway.
  }
}

async function ovAuthed(method, path, body) {
  var token = await ovAccessToken(false);
  if (!token.ok) return token;
  var res = await ovApi(method, path, body, token.access);
  if (!res.ok && res.status === 401 && res.error.code === "unauthorized") {
    token = await ovAccessToken(true);
    if (!token.ok) return token;
    res = await ovApi(method, path, body, token.access);
  }
  if (!res.ok && res.status === 401) {
    await ovForgetAccount();
    return ovSignedOut();
  }
  return res;
}

async function ovAccountLocal() {
  var got = await OV_STORE.get({ ovAccount: null, ovRefresh: "" });
  if (got.ovAccount && typeof got.ovRefresh === "string" && got.ovRefresh) return got.ovAccount;
  return null;
}

function ovValidEmail(text) {
  var t = String(text == null ? "" : text).trim();
  return t.length <= 254 && /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/.test(t);
}

function ovAccountInfo(user) {
  var u = user && typeof user === "object" ? user : {};
  return {
    id: u.id,
    email: typeof u.email === "string" ? u.email : String(u.email == null ? "" : u.email),
    plan: u.plan ? String(u.plan) : "free",
    created_at: typeof u.created_at === "number" ? u.created_at : Number(u.created_at) || 0
  };
}

function ovLoginStart(email) {
  return ovApi("POST", "/v1/auth/email/start", { email: String(email).trim(), lang: ovUiLang() });
}

async function ovLoginVerify(email, code, consent) {
  var body = {
    email: String(email).trim(),
    code: String(code).replace(/\s+/g, ""),
    device: { kind: "desktop", name: ovDesktopDeviceName() }
  };
  if (consent) body.consent = { terms: true, crossborder: true, version: OV_CONSENT_VERSION };
  var res = await ovApi("POST", "/v1/auth/email/verify", body);
  if (!res.ok) {
    if (res.error.code === "consent_required") res.needConsent = true;
    return res;
  }
  var d = res.data;
  await OV_STORE.set({ ovRefresh: String(d.refresh || ""), ovAccount: ovAccountInfo(d.user) });
  var life = Number(d.access_expires_in);
  var expiresIn = Number.isInteger(life) && life > 0 ? life : 3600;
  try {
    await ovInvoke("account_set_access", { refresh: String(d.refresh || ""), access: String(d.access || ""), expiresIn: expiresIn });
  } catch (e) {
    // The next account_access exchanges instead.
  }
  return res;
}

async function ovAccountMe() {
  var res = await ovAuthed("GET", "/v1/me");
  if (res.ok) await OV_STORE.set({ ovAccount: ovAccountInfo(res.data.user) });
  return res;
}

function ovRevokeDevice(id) {
  return ovAuthed("DELETE", "/v1/me/devices/" + encodeURIComponent(String(id)));
}

function ovExportAccount() {
  return ovAuthed("GET", "/v1/export");
}

async function ovLogout() {
  if (await ovAccountLocal()) await ovAuthed("POST", "/v1/auth/logout", {});
  await ovForgetAccount();
}

async function ovDeleteAccount() {
  var res = await ovAuthed("DELETE", "/v1/me", { confirm: "DELETE" });
  if (res.ok) await ovForgetAccount();
  return res;
}

// The export file: its name carries the UTC date, its content is the answer without `ok`.
function ovExportFileName(nowMs) {
  var d = new Date(nowMs === undefined ? Date.now() : nowMs).toISOString().slice(0, 10);
  return tr("Orvanta-账号数据-{d}.json", { d: d });
}

function ovExportContent(data) {
  var out = {};
  Object.keys(data || {}).forEach(function (k) {
    if (k !== "ok") out[k] = data[k];
  });
  return JSON.stringify(out, null, 2);
}

// ---- Display texts ------------------------------------------------------------------------

function ovAvatarLetter(email) {
  var m = /[A-Za-z0-9]/.exec(String(email == null ? "" : email));
  return m ? m[0].toUpperCase() : "?";
}

function ovDateLong(sec) {
  var d = new Date((Number(sec) || 0) * 1000);
  if (ovUiLang() === "en") return d.toLocaleDateString("en-US", { year: "numeric", month: "short", day: "numeric" });
  return tr("{y} 年 {m} 月 {d} 日", { y: d.getFullYear(), m: d.getMonth() + 1, d: d.getDate() });
}

function ovDateShort(sec) {
  var d = new Date((Number(sec) || 0) * 1000);
  if (ovUiLang() === "en") return d.toLocaleDateString("en-US", { month: "short", day: "numeric" });
  return tr("{m} 月 {d} 日", { m: d.getMonth() + 1, d: d.getDate() });
}

function ovAgoSince(sec, nowMs) {
  var now = nowMs === undefined ? Date.now() : nowMs;
  var s = Math.max(0, Math.floor(now / 1000 - (Number(sec) || 0)));
  if (s < 120) return tr("刚刚");
  if (s < 3600) return tr("{n} 分钟前", { n: Math.floor(s / 60) });
  if (s < 86400) return tr("{n} 小时前", { n: Math.floor(s / 3600) });
  if (s < 2592000) return tr("{n} 天前", { n: Math.floor(s / 86400) });
  return ovDateShort(sec);
}

function ovDeviceLabel(device) {
  var d = device || {};
  if (typeof d.name === "string" && d.name) return d.name;
  if (d.kind === "extension") return tr("Chrome 插件");
  if (d.kind === "desktop") return ovDesktopDeviceName();
  return tr("其他设备");
}

function ovPlanLabel(plan) {
  return !plan || plan === "free" ? tr("免费版") : String(plan);
}
