// The settings window: the sidebar and its search, the first-run card, the rules by which every
// plain control is filled, saved and refreshed, and the engines, translation, general, toolbar,
// phrase, hotkey and about pages. Values from the store are always set as text, never markup.

var ovSettings = (function () {
  var $ = function (id) { return document.getElementById(id); };

  var SWITCHES = ["numCheck", "pickBeforeTranslate", "toolbarEnabled", "backTranslate", "phraseHotkey", "autostart", "updateCheck"];
  var SELECTS = ["incomingEngine", "outgoingEngine", "incomingTarget", "outgoingTarget", "formality", "uiLang"];
  var TEXTS = ["glossary", "blockApps", "companyInfo", "phrases", "industry"];
  var KEYS = ["apiKey", "qwenKey", "deepseekKey"];
  var SYNCED = SELECTS.concat(TEXTS, ["backTranslate", "deepseekModel", "qwenModel"]);
  var ENGINE_CARDS = [
    { engine: "deepl", field: "apiKey", button: "testDeepl", status: "statusDeepl" },
    { engine: "qwen", field: "qwenKey", button: "testQwen", status: "statusQwen" },
    { engine: "deepseek", field: "deepseekKey", button: "testDeepseek", status: "statusDeepseek" }
  ];
  var ACTIONS = ["summon", "input", "phrase"];

  var os = "windows";
  var pending = {};      // text key -> its 600 ms save timer
  var quota = {};        // last quota results: deepl { used, limit } | { error }, deepseek { text, available } | { error }
  var hk = { keys: Object.assign({}, OV_HOTKEY_DEFAULTS), failed: [] };
  var recording = null;  // the action whose key cap records

  function allDefaults() { return Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS); }
  function has(list, k) { return list.indexOf(k) >= 0; }
  function focused(el) { return !!el && document.activeElement === el; }
  // A field the user is editing: it has the focus, or its typed value is still waiting to be saved.
  function editing(el) { return focused(el) || (!!el && ovOwn(pending, el.id)); }

  // ---- Status lines and pages -------------------------------------------------------------

  function status(el, text, kind) {
    if (!el) return;
    el.className = el.className.replace(/\s*\b(ok|err)\b/g, "");
    if (text && kind) el.classList.add(kind);
    el.textContent = text || "";
    if (el.id === "hotkeyMsg" || el.id === "hotkeyWarn") el.hidden = !text;
  }

  function showPage(name) {
    var section = name ? $("page-" + name) : null;
    if (!section || !section.classList.contains("pg")) return false;
    document.querySelectorAll(".nav").forEach(function (n) { n.classList.toggle("on", n.dataset.page === name); });
    document.querySelectorAll(".pg").forEach(function (p) { p.classList.toggle("on", p === section); });
    try { sessionStorage.setItem("ovPage", name); } catch (e) { /* storage unavailable */ }
    return true;
  }

  function currentPage() {
    var on = document.querySelector(".nav.on");
    return on ? on.dataset.page : "";
  }

  function restorePage() {
    var remembered = null;
    try { remembered = sessionStorage.getItem("ovPage"); } catch (e) { /* storage unavailable */ }
    if (remembered) showPage(remembered);
    var frag = decodeURIComponent((location.hash || "").replace(/^#/, ""));
    if (frag) showPage(frag);
  }

  function wireNav() {
    document.querySelectorAll(".nav").forEach(function (n) {
      n.addEventListener("click", function () { showPage(n.dataset.page); });
    });
    restorePage();
    ovListen("settings:page", function (name) { if (typeof name === "string") showPage(name); }).catch(function () {});
  }

  function wireSearch() {
    var field = $("navSearch");
    field.addEventListener("input", function () {
      var q = field.value.trim().toLowerCase();
      var hits = [];
      document.querySelectorAll(".nav").forEach(function (n) {
        var section = $("page-" + n.dataset.page);
        var text = (n.textContent + " " + (section ? section.textContent : "")).toLowerCase();
        var hit = !q || text.indexOf(q) >= 0;
        n.hidden = !hit;
        if (hit) hits.push(n.dataset.page);
      });
      document.querySelectorAll(".nav-gap").forEach(function (g) { g.hidden = !!q; });
      $("noHit").hidden = !(q && !hits.length);
      if (q && hits.length && !has(hits, currentPage())) showPage(hits[0]);
    });
  }

  // ---- Texts that name the platform -------------------------------------------------------

  var LINUX_TEXT = {
    "Windows 测试版": "Linux 测试版",
    "每行一个程序名，例如 WeChat.exe": "每行一个程序名，例如 gnome-terminal"
  };

  function platformText(zh) {
    return os === "linux" && ovOwn(LINUX_TEXT, zh) ? LINUX_TEXT[zh] : zh;
  }

  function applyPlatform() {
    document.querySelectorAll("[data-os-text]").forEach(function (el) { el.textContent = tr(platformText("Windows 测试版")); });
    var block = $("blockApps");
    if (block) block.placeholder = tr(platformText("每行一个程序名，例如 WeChat.exe"));
  }

  // ---- Option lists -----------------------------------------------------------------------

  function fillOptions() {
    document.querySelectorAll("select.engine").forEach(function (sel) {
      sel.textContent = "";
      [["DeepL（速度快）", "deepl"], ["Qwen-MT（专业翻译）", "qwen"], ["DeepSeek（懂上下文）", "deepseek"]].forEach(function (o) {
        sel.appendChild(new Option(tr(o[0]), o[1]));
      });
    });
    document.querySelectorAll("select.lang").forEach(function (sel) {
      sel.textContent = "";
      QZEB_LANGS.forEach(function (l) { sel.appendChild(new Option(ovLangOption(l), l[0])); });
    });
    modelOptions($("qwenModel"), QZEB_QWEN_MODELS);
    modelOptions($("deepseekModel"), QZEB_DS_MODELS);
  }

  function modelOptions(sel, list) {
    sel.textContent = "";
    list.forEach(function (m) { sel.appendChild(new Option(tr(m[1]), m[0])); });
  }

  // Sets a model selector; a name in no list is added as an extra first option so it stays shown.
  function setModel(sel, name) {
    var extra = sel.querySelector("option[data-extra]");
    var known = [].some.call(sel.options, function (o) { return o.value === name && !o.dataset.extra; });
    if (extra && (known || extra.value !== name)) extra.remove();
    if (!known && !sel.querySelector("option[data-extra]")) {
      var o = new Option(name, name);
      o.dataset.extra = "1";
      sel.insertBefore(o, sel.firstChild);
    }
    sel.value = name;
  }

  // ---- Fill routine -----------------------------------------------------------------------

  function setSelect(sel, v) {
    var text = ovText(v);
    sel.value = text;
    if (sel.value !== text) sel.selectedIndex = -1;
  }

  function fillKeys(s) {
    ENGINE_CARDS.forEach(function (c) {
      var v = ovText(s[c.field]);
      $(c.field).value = v;
      var filled = v.trim() !== "";
      status($(c.status), !filled ? tr("未填写")
        : c.engine === "deepseek" ? tr("已填写（点“保存并测试”检查余额）") : tr("已填写（点“保存并测试”试译一句）"));
    });
    $("welcomeCard").hidden = KEYS.some(function (k) { return ovText(s[k]) !== ""; });
  }

  function fill(s) {
    fillKeys(s);
    setModel($("qwenModel"), qzebQwenModel(s.qwenModel));
    setSelect($("qwenRegion"), ovText(s.qwenRegion) || "beijing");
    setModel($("deepseekModel"), qzebDsModel(s.deepseekModel));
    SWITCHES.forEach(function (k) { if ($(k)) $(k).checked = !!s[k]; });
    SELECTS.forEach(function (k) { if ($(k)) setSelect($(k), s[k]); });
    TEXTS.forEach(function (k) { if ($(k)) $(k).value = ovText(s[k]); });
    refreshSetup(s);
  }

  // ---- First-run card and red dots --------------------------------------------------------

  function refreshSetup(s) {
    var engines = KEYS.some(function (k) { return typeof s[k] === "string" && s[k] !== ""; });
    var company = ovText(s.industry).trim() !== "" || ovText(s.companyInfo).trim() !== "";
    var glossary = ovText(s.glossary).trim() !== "";
    $("stepEngines").classList.toggle("done", engines);
    $("stepCompany").classList.toggle("done", company);
    $("stepGlossary").classList.toggle("done", glossary);
    $("setupCard").hidden = s.setupHidden === true || (engines && company && glossary);
    $("dotCompany").hidden = company;
    $("dotGlossary").hidden = glossary;
    if ($("glossEmpty")) $("glossEmpty").hidden = glossary;
  }

  function wireSetup() {
    document.querySelectorAll("#setupCard [data-go]").forEach(function (b) {
      b.addEventListener("click", function () { showPage(b.dataset.go); });
    });
    $("setupHide").addEventListener("click", function () {
      $("setupCard").hidden = true;
      OV_STORE.set({ setupHidden: true }).catch(saveFailed);
    });
  }

  // ---- Saving -----------------------------------------------------------------------------

  // A save the program could not write (disk full, read-only folder, a key the keyring cannot
  // protect now) is told at once: the control keeps the value, but the user must know it is
  // not on disk.
  function saveFailed(e) {
    ovToast(ovDesktopError(e && e.message ? e.message : String(e)), 5000, "error");
  }

  function saveText(key) {
    clearTimeout(pending[key]);
    delete pending[key];
    var patch = {};
    patch[key] = $(key).value;
    return OV_STORE.set(patch).catch(saveFailed);
  }

  // Stores every typed value still waiting for its timer, so no edit is lost.
  function flushAll() {
    return Promise.all(Object.keys(pending).map(saveText));
  }

  function reload() {
    return flushAll().then(function () { location.reload(); });
  }

  function wireSaving() {
    SWITCHES.forEach(function (k) {
      var el = $(k);
      if (!el) return;
      el.addEventListener("change", function () {
        var patch = {};
        patch[k] = el.checked;
        OV_STORE.set(patch).catch(saveFailed);
      });
    });
    SELECTS.forEach(function (k) {
      var el = $(k);
      if (!el) return;
      el.addEventListener("change", function () {
        var patch = {};
        patch[k] = el.value;
        var saved = OV_STORE.set(patch);
        if (k === "uiLang") saved.then(reload, reload);
        else saved.catch(saveFailed);
      });
    });
    TEXTS.forEach(function (k) {
      var el = $(k);
      if (!el) return;
      el.addEventListener("input", function () {
        clearTimeout(pending[k]);
        pending[k] = setTimeout(function () { saveText(k); }, 600);
      });
      el.addEventListener("blur", function () { if (ovOwn(pending, k)) saveText(k); });
    });
    $("qwenModel").addEventListener("change", function () { OV_STORE.set({ qwenModel: $("qwenModel").value }).catch(saveFailed); });
    $("qwenRegion").addEventListener("change", function () { OV_STORE.set({ qwenRegion: $("qwenRegion").value }).catch(saveFailed); });
    $("deepseekModel").addEventListener("change", function () {
      OV_STORE.set({ deepseekModel: qzebDsModel($("deepseekModel").value) }).catch(saveFailed);
    });
    window.addEventListener("pagehide", flushAll);
    window.addEventListener("beforeunload", flushAll);
    document.addEventListener("visibilitychange", function () { if (document.visibilityState === "hidden") flushAll(); });
  }

  // ---- Changes made elsewhere -------------------------------------------------------------

  async function onStoreChanged(keys) {
    var list = Array.isArray(keys) ? keys : [];
    var synced = list.filter(function (k) { return has(SYNCED, k); });
    if (synced.length) {
      var s = await OV_STORE.get(allDefaults());
      var lang = $("uiLang");
      if (has(synced, "uiLang") && !importReload && !focused(lang) && ovText(s.uiLang) !== lang.value) {
        reload();
        return;
      }
      synced.forEach(function (k) {
        var el = $(k);
        if (!el || editing(el)) return;
        if (el.type === "checkbox") el.checked = !!s[k];
        else if (k === "qwenModel") setModel(el, qzebQwenModel(s[k]));
        else if (k === "deepseekModel") setModel(el, qzebDsModel(s[k]));
        else if (el.localName === "select") setSelect(el, s[k]);
        else el.value = ovText(s[k]);
      });
    }
    if (has(list, "qzebUsage") || KEYS.some(function (k) { return has(list, k); })) drawUsage();
    if (KEYS.concat(["industry", "companyInfo", "glossary"]).some(function (k) { return has(list, k); })) {
      refreshSetup(await ovLoadSettings());
    }
    var named = ["toolbarEnabled", "blockApps", "glossary"].filter(function (k) { return has(list, k); });
    if (named.length) {
      var t = await OV_STORE.get({ toolbarEnabled: true, blockApps: OV_DESKTOP_DEFAULTS.blockApps, glossary: "" });
      if (has(named, "toolbarEnabled")) $("toolbarEnabled").checked = !!t.toolbarEnabled;
      ["blockApps", "glossary"].forEach(function (k) {
        if (has(named, k) && !editing($(k))) $(k).value = ovText(t[k]);
      });
    }
  }

  // ---- Engines page -----------------------------------------------------------------------

  function wireKeyCards() {
    document.querySelectorAll("[data-eye]").forEach(function (b) {
      b.addEventListener("click", function () {
        var f = $(b.dataset.eye);
        f.type = f.type === "password" ? "text" : "password";
      });
    });
    ENGINE_CARDS.forEach(function (c) {
      $(c.button).addEventListener("click", function () { saveAndTest(c); });
    });
  }

  async function saveAndTest(c) {
    var key = $(c.field).value.trim();
    var model = "";
    var region = "";
    var patch = {};
    patch[c.field] = key;
    if (c.engine === "deepseek") patch.deepseekModel = model = qzebDsModel($("deepseekModel").value);
    if (c.engine === "qwen") {
      patch.qwenModel = model = qzebQwenModel($("qwenModel").value);
      patch.qwenRegion = region = $("qwenRegion").value;
    }
    var el = $(c.status);
    try {
      await OV_STORE.set(patch);
    } catch (e) {
      status(el, "✗ " + ovDesktopError(e && e.message ? e.message : String(e)), "err");
      return;
    }
    $("welcomeCard").hidden = true;
    if (!key) {
      status(el, tr("已清除 API Key"));
      return;
    }
    status(el, tr("正在连接 {e}…", { e: QZEB_ENGINES[c.engine] }));
    try {
      var text = await testEngine(c.engine, key, model, region);
      status(el, "✓ " + text, "ok");
    } catch (e) {
      status(el, "✗ " + ovDesktopError(e && e.message ? e.message : String(e)), "err");
    }
  }

  function usageRow(name, badge, count, second) {
    var row = document.createElement("div");
    row.className = "usage-row";
    var head = document.createElement("div");
    head.className = "usage-head";
    var label = document.createElement("span");
    label.className = "usage-name";
    label.textContent = name;
    head.appendChild(label);
    if (badge) {
      var chip = document.createElement("span");
      chip.className = "chip";
      chip.textContent = badge;
      head.appendChild(chip);
    }
    var n = document.createElement("span");
    n.className = "usage-count";
    n.textContent = tr("{n} 字符", { n: (Number(count) || 0).toLocaleString("en-US") });
    head.appendChild(n);
    row.appendChild(head);
    if (second) {
      var sub = document.createElement("div");
      sub.className = "sub";
      sub.textContent = second;
      row.appendChild(sub);
    }
    return row;
  }

  async function drawUsage() {
    var s = await OV_STORE.get({ qzebUsage: null, apiKey: "", qwenKey: "", deepseekKey: "" });
    var u = s.qzebUsage && typeof s.qzebUsage === "object" ? s.qzebUsage : null;
    var m = ovTodayStr().slice(0, 7);
    var cur = u && u.month === m ? u : {};
    $("usageTitle").textContent = tr("本月用量（{m}）", { m: m });
    var set = function (k) { return ovText(s[k]).trim() !== ""; };
    var list = $("usageList");
    list.textContent = "";
    var dl = quota.deepl;
    var dlLine = !set("apiKey") ? tr("未填写 Key")
      : dl && !dl.error && Number(dl.limit) ? tr("DeepL 本期额度：已用 {u} / {l}（{p}%）", {
        u: Number(dl.used).toLocaleString("en-US"), l: Number(dl.limit).toLocaleString("en-US"),
        p: Math.round(Number(dl.used) / Number(dl.limit) * 100) })
        : dl && dl.error ? dl.error : "";
    list.appendChild(usageRow("DeepL", "DeepL", cur.deepl, dlLine));
    list.appendChild(usageRow("Qwen-MT", "Qwen", cur.qwen, set("qwenKey") ? tr("费用请到阿里云百炼控制台查看") : tr("未填写 Key")));
    var ds = quota.deepseek;
    var dsLine = !set("deepseekKey") ? tr("未填写 Key")
      : ds && !ds.error && ds.text ? tr("余额：{b}", { b: ds.text }) + (ds.available ? "" : tr("（余额不足）"))
        : ds && ds.error ? ds.error : "";
    list.appendChild(usageRow(tr("DeepSeek（翻译、帮我回、解释）"), "AI", cur.deepseek, dsLine));
    var prev = u && u.month === m ? u.prev : u && typeof u.month === "string" && u.month < m ? u : null;
    if (prev && typeof prev === "object" && prev.month) {
      var total = (Number(prev.deepl) || 0) + (Number(prev.qwen) || 0) + (Number(prev.deepseek) || 0);
      list.appendChild(usageRow(tr("上月（{m}）合计", { m: ovText(prev.month) }), "", total, ""));
    }
    $("usageCheck").disabled = !set("apiKey") && !set("deepseekKey");
  }

  function wireUsage() {
    $("usageCheck").addEventListener("click", async function () {
      var s = await OV_STORE.get({ apiKey: "", deepseekKey: "" });
      var dk = ovText(s.apiKey).trim();
      var sk = ovText(s.deepseekKey).trim();
      status($("statusUsage"), tr("查询中…"));
      quota = {};
      var msg = function (e) { return e && e.message ? e.message : String(e); };
      await Promise.all([
        dk ? deeplQuota(dk).then(function (r) { quota.deepl = r; }, function (e) { quota.deepl = { error: tr("DeepL 查询失败：{e}", { e: msg(e) }) }; }) : null,
        sk ? deepseekBalance(sk).then(function (r) { quota.deepseek = r; }, function (e) { quota.deepseek = { error: tr("DeepSeek 查询失败：{e}", { e: msg(e) }) }; }) : null
      ]);
      status($("statusUsage"), "");
      await drawUsage();
    });
    return drawUsage().catch(function () {});
  }

  // ---- Start-at-login note ----------------------------------------------------------------

  var AUTOSTART_TEXT = {
    windows: {
      off: "开关是开的，但 Windows 的“启动应用”里把 Orvanta 关掉了：开机不会自动启动。请在任务管理器的“启动应用”里重新打开。",
      plain: "写在 Windows 的“启动应用”里（只对你这个 Windows 账户），不需要管理员权限；卸载时会一起删掉。也可以在任务管理器的“启动应用”里关掉。"
    },
    linux: {
      off: "开关是开的，但桌面的“自动启动”里把 Orvanta 关掉了：开机不会自动启动。请在桌面设置的“自动启动”里重新打开。",
      plain: "写在桌面的“自动启动”里（只对你这个 Linux 账户），不需要管理员权限；卸载时会一起删掉。也可以在桌面设置的“自动启动”里关掉。"
    }
  };

  async function drawAutostartNote() {
    try {
      var st = await ovInvoke("autostart_status");
      var s = await OV_STORE.get({ autostart: true });
      var texts = AUTOSTART_TEXT[os === "linux" ? "linux" : "windows"];
      var off = !!(st && st.managed === true && s.autostart && st.enabled === false);
      status($("autostartNote"), tr(off ? texts.off : texts.plain), off ? "err" : "");
    } catch (e) { /* the note stays as it was */ }
  }

  function wireAutostartNote() {
    var timer = null;
    $("autostart").addEventListener("change", function () {
      clearTimeout(timer);
      timer = setTimeout(drawAutostartNote, 300);
    });
    return drawAutostartNote();
  }

  // ---- Hotkeys page -----------------------------------------------------------------------

  function hkText(act) {
    return ovOwn(hk.keys, act) && typeof hk.keys[act] === "string" && hk.keys[act] ? hk.keys[act] : OV_HOTKEY_DEFAULTS[act];
  }

  function currentHotkeys() {
    var out = {};
    ACTIONS.forEach(function (a) { out[a] = hkText(a); });
    return out;
  }

  function drawHotkeys() {
    document.querySelectorAll("[data-hk]").forEach(function (el) {
      var act = el.dataset.hk;
      if (el.classList.contains("keycap") && act === recording) return;
      var text = hkText(act);
      el.textContent = text;
      el.classList.toggle("busy", hk.failed.indexOf(text) >= 0);
    });
    var warn = $("hotkeyWarn");
    status(warn, hk.failed.length ? tr("✗ {k} 被别的软件占用了，暂时用不了。Orvanta 会每 20 秒自动重试；也可以关掉占用它的软件，或者换一个快捷键。",
      { k: hk.failed.join(tr("、")) }) : "", "err");
    $("hotkeyReset").disabled = ACTIONS.every(function (a) { return hkText(a) === OV_HOTKEY_DEFAULTS[a]; });
  }

  async function loadHotkeys() {
    try {
      var st = await ovInvoke("hotkey_status");
      if (st && st.keys && typeof st.keys === "object") {
        hk = { keys: Object.assign({}, st.keys), failed: Array.isArray(st.failed) ? st.failed.map(String) : [] };
      }
    } catch (e) { /* keep the last state */ }
    drawHotkeys();
  }

  function capOf(act) { return document.querySelector('.keycap[data-hk="' + act + '"]'); }

  function stopRecording() {
    if (!recording) return;
    var cap = capOf(recording);
    if (cap) cap.classList.remove("rec");
    recording = null;
    ovInvoke("hotkeys_suspend", { on: false }).catch(function () {});
    drawHotkeys();
  }

  function startRecording(act) {
    recording = act;
    var cap = capOf(act);
    cap.classList.add("rec");
    cap.textContent = tr("请按下新的组合键…");
    status($("hotkeyMsg"), tr("按 Esc 取消"));
    ovInvoke("hotkeys_suspend", { on: true }).catch(function () {});
  }

  async function onRecordKey(e) {
    if (!recording) return;
    e.preventDefault();
    e.stopPropagation();
    var act = recording;
    var cap = capOf(act);
    var msg = $("hotkeyMsg");
    if (e.key === "Escape" || e.code === "Escape") {
      stopRecording();
      status(msg, "");
      return;
    }
    var r = ovHotkeyFromEvent(e);
    if (!r.done) {
      cap.textContent = r.combo || tr("请按下新的组合键…");
      if (r.bad) status(msg, tr("最后要按一个字母、数字或 F1–F12"), "err");
      return;
    }
    cap.textContent = r.combo;
    var now = currentHotkeys();
    var others = ACTIONS.filter(function (a) { return a !== act; }).map(function (a) { return now[a]; });
    var why = ovHotkeyProblem(r.combo, others, os);
    if (why) {
      status(msg, why, "err");
      return;
    }
    var ok = false;
    try { ok = (await ovInvoke("hotkey_try", { text: r.combo })) === true; } catch (err) { ok = false; }
    if (recording !== act) return;
    if (!ok) {
      status(msg, tr("{k} 被别的软件占用了，请换一个", { k: r.combo }), "err");
      return;
    }
    now[act] = r.combo;
    await OV_STORE.set({ hotkeys: now }).catch(saveFailed);
    hk = { keys: now, failed: hk.failed.filter(function (f) { return f !== r.combo; }) };
    stopRecording();
    status(msg, tr("✓ 已改成 {k}", { k: r.combo }), "ok");
  }

  function wireHotkeys() {
    document.querySelectorAll(".keycap[data-hk]").forEach(function (cap) {
      cap.addEventListener("click", function () {
        var act = cap.dataset.hk;
        if (recording === act) {
          stopRecording();
          status($("hotkeyMsg"), "");
          return;
        }
        stopRecording();
        startRecording(act);
      });
    });
    window.addEventListener("keydown", onRecordKey, true);
    var stopQuietly = function () {
      if (!recording) return;
      stopRecording();
      status($("hotkeyMsg"), "");
    };
    window.addEventListener("blur", stopQuietly);
    window.addEventListener("pagehide", stopQuietly);
    $("hotkeyReset").addEventListener("click", async function () {
      stopRecording();
      var defaults = Object.assign({}, OV_HOTKEY_DEFAULTS);
      await OV_STORE.set({ hotkeys: defaults }).catch(saveFailed);
      hk = { keys: defaults, failed: hk.failed };
      drawHotkeys();
      status($("hotkeyMsg"), tr("✓ 已恢复默认快捷键"), "ok");
    });
    ovListen("hotkeys:changed", function () { loadHotkeys(); }).catch(function () {});
    return loadHotkeys();
  }

  // ---- Company page assistant -------------------------------------------------------------

  var lastQuestions = [];

  function errorText(e) { return "✗ " + ovDesktopError(e && e.message ? e.message : String(e)); }

  async function profileStep(text) {
    var el = $("statusAi");
    try {
      var s = await ovLoadSettings();
      status(el, tr("DeepSeek 正在整理…"));
      var answer = await ovProfileAsk(text, { industry: $("industry").value, company: $("companyInfo").value }, s);
      var patch = {};
      if (answer.industry) {
        clearTimeout(pending.industry);
        delete pending.industry;
        $("industry").value = patch.industry = answer.industry;
      }
      if (answer.company) {
        clearTimeout(pending.companyInfo);
        delete pending.companyInfo;
        $("companyInfo").value = patch.companyInfo = answer.company;
      }
      if (Object.keys(patch).length) await OV_STORE.set(patch);
      lastQuestions = answer.questions || [];
      var list = $("aiQList");
      list.textContent = "";
      lastQuestions.forEach(function (q) {
        var li = document.createElement("li");
        li.textContent = q;
        list.appendChild(li);
      });
      $("aiQuestions").hidden = !lastQuestions.length;
      $("aiAnswer").value = "";
      status(el, lastQuestions.length ? tr("✓ 已整理到下面并保存。AI 还有几个问题，回答后资料会更全")
        : tr("✓ 已整理到下面并保存，看一下有没有不对的地方"), "ok");
    } catch (e) {
      status(el, errorText(e), "err");
    }
  }

  function wireCompany() {
    $("aiFill").addEventListener("click", function () {
      var text = $("aiIntro").value.trim();
      if (!text) { status($("statusAi"), tr("先在上面写几句介绍，或者粘贴公司资料"), "err"); return; }
      profileStep(text);
    });
    $("aiMore").addEventListener("click", function () {
      var answer = $("aiAnswer").value.trim();
      if (!answer) { status($("statusAi"), tr("先在框里写下回答"), "err"); return; }
      profileStep(tr("对上次追问的回答：") + "\n" + lastQuestions.map(function (q) { return "- " + q; }).join("\n") + "\n" + answer);
    });
  }

  // ---- Glossary page assistant ------------------------------------------------------------

  var GLOSS_CHIPS = ["EN", "ES", "PT", "FR", "AR", "RU", "DE", "IT", "TR", "ID", "VI", "TH", "JA", "KO"];
  var proposals = [];

  function chipLabel(code) {
    var row = QZEB_LANGS.filter(function (l) { return l[0] === code; })[0] ||
      QZEB_LANGS.filter(function (l) { return l[0].split("-")[0] === code; })[0];
    return row ? ovLangName(row) : code;
  }

  function tickedCodes() {
    return [].filter.call(document.querySelectorAll("#glossLangs input"), function (c) { return c.checked; })
      .map(function (c) { return c.value; });
  }

  function buildChips(s) {
    var stored = Array.isArray(s.glossaryLangs) ? s.glossaryLangs.map(String) : [];
    var ticked = stored.length ? stored : ["EN", (ovText(s.outgoingTarget) || "EN").split("-")[0].toUpperCase()];
    var box = $("glossLangs");
    box.textContent = "";
    GLOSS_CHIPS.forEach(function (code) {
      var label = document.createElement("label");
      label.className = "chip-check";
      var box1 = document.createElement("input");
      box1.type = "checkbox";
      box1.value = code;
      box1.checked = ticked.indexOf(code) >= 0;
      box1.addEventListener("change", function () { OV_STORE.set({ glossaryLangs: tickedCodes() }).catch(saveFailed); });
      var span = document.createElement("span");
      span.textContent = chipLabel(code);
      label.appendChild(box1);
      label.appendChild(span);
      box.appendChild(label);
    });
  }

  async function generateGlossary() {
    var el = $("statusGloss");
    try {
      var s = await ovLoadSettings();
      var codes = tickedCodes();
      if (!codes.length) { status(el, tr("至少选一种语言"), "err"); return; }
      if (!ovIndustry(s).trim() && !ovText(s.companyInfo).trim()) {
        status(el, tr("先在“我的公司”里写上行业和主营产品，AI 才知道你需要哪些术语"), "err");
        return;
      }
      status(el, tr("DeepSeek 正在生成…（大约半分钟）"));
      var got = await ovGlossaryAsk(codes, s, ovGlossarySources($("glossary").value));
      proposals = Array.isArray(got) ? got : [];
      var list = $("glossList");
      list.textContent = "";
      proposals.forEach(function (p, i) {
        var row = document.createElement("label");
        row.className = "pick-row";
        var box = document.createElement("input");
        box.type = "checkbox";
        box.checked = true;
        box.dataset.i = String(i);
        var b = document.createElement("b");
        b.textContent = ovText(p.zh);
        var rest = document.createElement("span");
        var map = p.tr && typeof p.tr === "object" ? p.tr : {};
        rest.textContent = Object.keys(map).map(function (k) { return ovText(map[k]); }).filter(Boolean).join(" · ");
        row.appendChild(box);
        row.appendChild(b);
        row.appendChild(rest);
        list.appendChild(row);
      });
      $("glossPick").hidden = !proposals.length;
      if (proposals.length) status(el, tr("✓ 生成了 {n} 个术语，勾选要的再点“加入选中的术语”", { n: proposals.length }), "ok");
      else status(el, tr("没有生成新的术语（可能都已经在术语表里了）"), "err");
    } catch (e) {
      status(el, errorText(e), "err");
    }
  }

  function addPicked() {
    var lines = [].filter.call(document.querySelectorAll("#glossList input"), function (c) { return c.checked; })
      .map(function (c) { var p = proposals[Number(c.dataset.i)]; return p ? ovGlossaryLine(p.zh, p.tr) : ""; })
      .filter(Boolean);
    if (!lines.length) return;
    var area = $("glossary");
    var old = area.value.replace(/\s+$/, "");
    area.value = (old ? old + "\n" : "") + lines.join("\n");
    saveText("glossary");
    $("glossPick").hidden = true;
    status($("statusGloss"), tr("✓ 已加入 {n} 个术语", { n: lines.length }), "ok");
  }

  function wireGlossary(s) {
    buildChips(s);
    $("aiGloss").addEventListener("click", generateGlossary);
    $("glossAll").addEventListener("click", function () {
      var boxes = [].slice.call(document.querySelectorAll("#glossList input"));
      var all = boxes.every(function (c) { return c.checked; });
      boxes.forEach(function (c) { c.checked = !all; });
    });
    $("glossAdd").addEventListener("click", addPicked);
  }

  // ---- Backup import ----------------------------------------------------------------------

  var BACKUP_MAX_BYTES = 5 * 1024 * 1024;
  var openedLang = "";
  var importReload = false; // an import changed the language and reloads the window itself

  function readText(file) {
    if (typeof file.text === "function") return file.text();
    return new Promise(function (resolve, reject) {
      var r = new FileReader();
      r.onload = function () { resolve(String(r.result)); };
      r.onerror = function () { reject(r.error); };
      r.readAsText(file);
    });
  }

  async function importBackup(file) {
    var el = $("statusImport");
    if (file.size > BACKUP_MAX_BYTES) {
      status(el, tr("✗ 文件太大（超过 5 MB），不是 Orvanta 的备份文件"), "err");
      return;
    }
    var data;
    try {
      data = JSON.parse(await readText(file));
    } catch (e) {
      status(el, tr("✗ 文件不是有效的备份（JSON 格式错误）"), "err");
      return;
    }
    var isObject = !!data && typeof data === "object" && !Array.isArray(data);
    var settings = isObject ? data.settings : null;
    if (!isObject || data.app !== "Orvanta" || !settings || typeof settings !== "object" || Array.isArray(settings)) {
      status(el, tr("✗ 这不是 Orvanta 的备份文件"), "err");
      return;
    }
    await flushAll();
    var merged = ovMergeSettings(settings);
    var patch = Object.assign({}, merged.patch);
    var langChanges = ovOwn(patch, "uiLang") && ovText(patch.uiLang) !== openedLang;
    if (langChanges) importReload = true;
    try {
      await OV_STORE.set(patch);
    } catch (e) {
      importReload = false;
      status(el, "✗ " + (e && e.message ? e.message : String(e)), "err");
      return;
    }
    var s = await ovLoadSettings();
    fill(s);
    status(el, tr("✓ 已导入 {s} 项设置", { s: merged.settings }) + (merged.keys ? tr("（含 API Key）")
      : tr("；备份里没有 API Key（导出时没勾选“备份中包含 API Key”），请在下面填写")), "ok");
    if (ovText(s.uiLang) !== openedLang) {
      importReload = true;
      setTimeout(reload, 1500);
    } else {
      importReload = false;
    }
  }

  function wireImport() {
    var input = $("importFile");
    $("importBackup").addEventListener("click", function () { input.click(); });
    input.addEventListener("change", function () {
      var file = input.files && input.files[0];
      input.value = "";
      if (file) importBackup(file).catch(function () {});
    });
  }

  // ---- Start ------------------------------------------------------------------------------

  async function start() {
    ovFollowTheme();
    var s = await ovLoadSettings();
    openedLang = ovText(s.uiLang);
    ovApplyI18n(document.body);
    try {
      var title = tr("Orvanta 设置");
      document.title = title;
      var win = OV_T && OV_T.window ? OV_T.window.getCurrent() : null;
      if (win) Promise.resolve(win.setTitle(title)).catch(function () {});
    } catch (e) { /* the title stays */ }
    wireNav();
    wireSearch();
    fillOptions();
    fill(s);
    wireSetup();
    wireKeyCards();
    wireSaving();
    ovListen("store:changed", function (keys) { onStoreChanged(keys).catch(function () {}); }).catch(function () {});
    wireCompany();
    wireGlossary(s);
    await Promise.all([
      ovInvoke("app_info").then(function (info) {
        if (info && typeof info.os === "string") os = info.os;
        applyPlatform();
        if ($("ver") && info && info.version && !$("ver").textContent) $("ver").textContent = ovText(info.version);
      }).catch(function () {}),
      wireAutostartNote(),
      wireHotkeys(),
      wireUsage()
    ]);
    wireImport();
    await drawAutostartNote();
  }

  var ready = start();
  return { ready: ready, showPage: showPage, status: status, fill: fill, flush: flushAll, reload: reload, importBackup: importBackup };
})();
