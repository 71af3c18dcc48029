// The bridge between the page code and the native side.
// Loaded fourth on every page (after i18n, the settings model and the desktop dictionary).
//
// The shell injects its page API as window.OV_T (a property of the global object, not a lexical
// declaration) before any page script runs:
//   OV_T.invoke(cmd, args)            -> Promise of the command's JSON answer
//   OV_T.event.listen(ev, handler)    -> Promise of an unlisten function; handler({ event, payload })
//   OV_T.event.unlisten(ev, handler)  -> Promise
//   OV_T.event.emit(ev, payload)      -> Promise (to every window)
//   OV_T.http.fetch(url, init)        -> Promise of a Response-like object (status, ok, headers,
//                                        json(), text(), body.getReader()); init.signal aborts it
//   OV_T.window.getCurrent()          -> { label, startDragging(), setTitle(title) }
// It is read once, here; the page code reaches the native side only through the names below.

var OV_T = typeof globalThis !== "undefined" && globalThis.OV_T ? globalThis.OV_T : null;

var OV_DESKTOP_DEFAULTS = {
  pickBeforeTranslate: false,
  recentTargets: [],
  toolbarEnabled: true,
  autostart: true,
  hotkeys: {},
  companyInfo: "",
  phraseHotkey: false,
  setupHidden: false,
  glossaryLangs: [],
  // Consoles (where Ctrl+C interrupts), the remote desktop client and password managers.
  blockApps: [
    "WindowsTerminal.exe", "cmd.exe", "powershell.exe", "pwsh.exe", "conhost.exe",
    "mstsc.exe", "KeePass.exe", "KeePassXC.exe", "1Password.exe", "Bitwarden.exe"
  ].join("\n")
};

var OV_HOTKEY_DEFAULTS = { summon: "Ctrl+Alt+Q", input: "Ctrl+Alt+T", phrase: "Ctrl+Alt+P" };

// A temporary settings patch laid over every store read (the popup sets a tone for one request).
var OV_OVERRIDE = null;

// Calls the shell at once (so calls keep their order and a listener is registered before the
// caller goes on) and turns a missing or throwing shell into a rejected promise.
function ovShellCall(call) {
  try {
    return Promise.resolve(call());
  } catch (e) {
    return Promise.reject(e);
  }
}

function ovInvoke(cmd, args) {
  return ovShellCall(function () { return OV_T.invoke(cmd, args === undefined ? {} : args); });
}

function ovListen(ev, fn) {
  return ovShellCall(function () {
    return OV_T.event.listen(ev, function (e) { fn(e && typeof e === "object" && "payload" in e ? e.payload : e); });
  });
}

var OV_STORE = {
  get: function (defaults) {
    return ovInvoke("store_get", { defaults: defaults === undefined ? null : defaults }).then(function (got) {
      var over = OV_OVERRIDE;
      if (!over || typeof over !== "object") return got;
      return Object.assign({}, got, over);
    });
  },
  set: function (patch) {
    return ovInvoke("store_set", { patch: patch }).then(function () { return null; });
  },
  remove: function (keys) {
    return ovInvoke("store_remove", { keys: Array.isArray(keys) ? keys.slice() : [keys] })
      .then(function () { return null; });
  }
};

// Rejects with the signal's reason once it is aborted, whatever the wrapped promise does; so a
// time-out reads as a TimeoutError also while the body is still being read.
function ovAbortable(promise, signal) {
  if (!signal) return promise;
  var reason = function (err) { return signal.aborted ? signal.reason : err; };
  if (signal.aborted) {
    promise.catch(function () {});
    return Promise.reject(signal.reason);
  }
  return new Promise(function (resolve, reject) {
    var onAbort = function () { reject(signal.reason); };
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      function (v) { signal.removeEventListener("abort", onAbort); resolve(v); },
      function (e) { signal.removeEventListener("abort", onAbort); reject(reason(e)); }
    );
  });
}

function OV_FETCH(url, init) {
  var opts = Object.assign({}, init || {});
  var signal = opts.signal || null;
  var request = ovShellCall(function () { return OV_T.http.fetch(url, opts); });
  return ovAbortable(request, signal).then(function (res) {
    ["json", "text"].forEach(function (name) {
      var own = res && res[name];
      if (typeof own !== "function") return;
      res[name] = function () {
        var args = arguments;
        return ovAbortable(ovShellCall(function () { return own.apply(res, args); }), signal);
      };
    });
    return res;
  });
}

function ovHotkey(s, act) {
  var set = s && s.hotkeys;
  if (set && typeof set === "object" && ovOwn(set, act) && typeof set[act] === "string" && set[act] !== "") {
    return set[act];
  }
  return ovOwn(OV_HOTKEY_DEFAULTS, act) ? OV_HOTKEY_DEFAULTS[act] : "";
}

function ovFollowTheme() {
  if (typeof matchMedia !== "function") return;
  var query = matchMedia("(prefers-color-scheme: dark)");
  var apply = function () { document.documentElement.classList.toggle("dark", !!query.matches); };
  apply();
  if (typeof query.addEventListener === "function") query.addEventListener("change", apply);
  else if (typeof query.addListener === "function") query.addListener(apply);
}

function ovLoadSettings() {
  return OV_STORE.get(Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS)).then(function (s) {
    ovSetUiLang(s && s.uiLang);
    return s;
  });
}

function ovHanRatio(text) {
  var t = text == null ? "" : String(text);
  var letters = t.replace(/[\s0-9\p{P}\p{S}]/gu, "");
  if (!letters) return 0;
  var han = (t.match(/\p{Script=Han}/gu) || []).join("");
  return han.length / letters.length;
}

function ovDesktopError(msg) {
  if (msg === tr("请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key")) {
    return tr("请先打开 Orvanta 设置，填写至少一个翻译引擎的 API Key");
  }
  // The store's refusals come in the program's own words; the user reads them in theirs.
  var text = String(msg);
  if (text.indexOf("not saved: the settings file") === 0) {
    return tr("没有保存：设置文件写不进去（磁盘满了或没有权限）。这次的改动在 Orvanta 退出前有效，下次保存成功时会写入");
  }
  if (text.indexOf("not saved: the keyring") === 0) {
    return tr("没有保存：钥匙环锁着或不可用，API Key 没法加密保存。在 Orvanta 退出前可以用，设置文件里保留原来的 Key");
  }
  if (text.indexOf("store_set: the change is larger than") === 0) return tr("没有保存：这次的改动超过 16 MB");
  return msg;
}
