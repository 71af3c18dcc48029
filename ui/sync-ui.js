// The settings window's share of the sync: the first-sync question, the conflict cards on
// the glossary, phrases and company pages, the toast after a first sync, and the requests
// that make the toolbar window sync now. The sync itself runs in the toolbar window.
// Every outside text (conflict lines, counts) is set as text, never as markup.

var ovSyncUi = (function () {
  var PAGES = { glossary: "glossary", phrase: "phrases", company: "company" };
  var loadedAt = Date.now();
  var lastFocusKick = -Infinity;

  function pageDefaults() {
    return Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS);
  }

  function kick() {
    try {
      Promise.resolve(OV_T.event.emit("sync:now")).catch(function () {});
    } catch (e) {
      // The 5-minute round syncs anyway.
    }
  }

  function describe(counts) {
    var c = counts || {};
    var parts = [];
    if (c.glossary) parts.push(tr("{n} 条术语", { n: c.glossary }));
    if (c.phrase) parts.push(tr("{n} 条快捷话术", { n: c.phrase }));
    if (c.company) parts.push(tr("{n} 行公司资料", { n: c.company }));
    if (c.setting) parts.push(tr("{n} 项设置", { n: c.setting }));
    return parts.join(tr("、"));
  }

  function page(kind) {
    return PAGES[kind] || "";
  }

  async function localCounts() {
    var d = pageDefaults();
    var values = await OV_STORE.get(ovSyncDefaults(d));
    return ovSyncCounts(values, ovSyncDefaults(d));
  }

  async function switchOn(on) {
    await OV_STORE.set({ ovSyncOn: on });
    if (on) kick();
  }

  async function ask(box, done) {
    var mine = await localCounts();
    var total = mine.setting + mine.glossary + mine.phrase + mine.company;
    if (!total) {
      await switchOn(true);
      done(true);
      return false;
    }
    var res = await ovAuthed("GET", "/v1/sync/summary");
    var theirs = res.ok && res.data && res.data.counts ? res.data.counts : {};
    var accountHas = ["setting", "glossary", "phrase", "company"].some(function (k) { return Number(theirs[k]) > 0; });
    var title = box.querySelector(".sa-title");
    var text = box.querySelector(".sa-text");
    var yes = box.querySelector(".sa-yes");
    var no = box.querySelector(".sa-no");
    if (accountHas) {
      title.textContent = tr("和账号里的数据合并？");
      text.textContent = tr("这台电脑上有 {a}；账号里有 {b}。合并后两边的都在；同一条不一样时以账号里的为准，这台电脑的那个放进“待你确认”。", { a: describe(mine), b: describe(theirs) });
      yes.textContent = tr("合并");
    } else {
      title.textContent = tr("把这台电脑上的数据加到账号里？");
      text.textContent = tr("这台电脑上有 {a}。加进去之后，在别的电脑上登录也能看到。", { a: describe(mine) });
      yes.textContent = tr("加到账号里");
    }
    yes.onclick = async function () {
      await switchOn(true);
      box.hidden = true;
      done(true);
    };
    no.onclick = async function () {
      await switchOn(false);
      box.hidden = true;
      done(false);
    };
    box.hidden = false;
    return true;
  }

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function nowLabel(from) {
    if (from === "mine") return tr("这台电脑的（现在用的）");
    if (from === "account") return tr("账号里的（现在用的）");
    if (from === OV_SYNC_TOO_LARGE) return tr("这台电脑的（太长，没有同步）");
    return tr("另一台电脑的（现在用的）");
  }

  function option(cls, label, text, buttonText, buttonCls, onClick) {
    var opt = el("div", cls);
    opt.appendChild(el("div", "conf-label", label));
    opt.appendChild(el("code", "", text));
    var b = el("button", buttonCls ? "btn " + buttonCls : "btn primary", buttonText);
    b.type = "button";
    b.addEventListener("click", onClick);
    opt.appendChild(b);
    return opt;
  }

  async function decide(conflict, useOther) {
    var d = pageDefaults();
    var values = await OV_STORE.get(ovSyncDefaults(d));
    var list = (Array.isArray(values.ovSyncConflicts) ? values.ovSyncConflicts : []).filter(function (c) {
      return !(c && c.id === conflict.id);
    });
    var patch = useOther ? ovUseOther(values, conflict) : {};
    patch.ovSyncConflicts = list;
    await OV_STORE.set(patch);
    ovToast(useOther ? tr("已改用另一个，会同步到别的电脑") : tr("好的，就用现在这个"));
  }

  function row(c) {
    var r = el("div", "conf-row");
    r.appendChild(el("div", "conf-key", String(c.key).replace(/#\d+$/, "")));
    if (c.from === OV_SYNC_TOO_LARGE) {
      r.appendChild(option("conf-opt now", nowLabel(c.from), c.kept, tr("知道了"), "secondary", function () { decide(c, false); }));
      return r;
    }
    r.appendChild(option("conf-opt now", nowLabel(c.from), c.kept, tr("就用这个"), "secondary", function () { decide(c, false); }));
    r.appendChild(option("conf-opt", c.from === "mine" ? tr("另一台电脑的") : tr("这台电脑的"), c.other, tr("改用这个"), "", function () { decide(c, true); }));
    return r;
  }

  async function paintCards() {
    var got = await OV_STORE.get({ ovSyncConflicts: [] });
    var list = Array.isArray(got.ovSyncConflicts) ? got.ovSyncConflicts : [];
    document.querySelectorAll(".card.conflicts[data-conf]").forEach(function (card) {
      var kind = card.getAttribute("data-conf");
      var mine = list.filter(function (c) { return c && c.kind === kind; });
      card.textContent = "";
      card.hidden = !mine.length;
      if (!mine.length) return;
      card.appendChild(el("div", "title", tr("⚠ 有 {n} 处两台电脑改得不一样", { n: mine.length })));
      card.appendChild(el("p", "hint", tr("现在用的是绿色那个，另一个没丢。选一个就行，选好会同步到别的电脑。")));
      mine.forEach(function (c) { card.appendChild(row(c)); });
    });
  }

  function firstToast(state) {
    var f = state && state.first;
    if (!f || !(Number(f.at) > loadedAt)) return;
    loadedAt = Number(f.at);
    var from = f.fromAccount || {};
    var taken = (Number(from.glossary) || 0) + (Number(from.phrase) || 0) + (Number(from.company) || 0);
    var parts = [];
    if (taken) parts.push(tr("从账号里加了 {n} 条", { n: taken }));
    if (f.uploaded) parts.push(tr("传上去 {n} 条", { n: f.uploaded }));
    if (Array.isArray(f.settings) && f.settings.length) parts.push(tr("{n} 项设置改成了账号里的", { n: f.settings.length }));
    if (f.conflicts) parts.push(tr("{n} 处待你确认", { n: f.conflicts }));
    ovToast(parts.length ? tr("同步好了：{x}", { x: parts.join(tr("，")) }) : tr("同步好了"), 5000);
  }

  ovListen("store:changed", async function (keys) {
    var list = Array.isArray(keys) ? keys : [];
    if (list.indexOf("ovSyncConflicts") >= 0 || list.some(function (k) { return OV_SYNC_KEYS.indexOf(k) >= 0; })) {
      paintCards().catch(function () {});
    }
    if (list.indexOf("ovSyncState") >= 0) {
      var got = await OV_STORE.get({ ovSyncState: null });
      firstToast(got.ovSyncState);
    }
  }).catch(function () {});

  addEventListener("focus", async function () {
    if (Date.now() - lastFocusKick < 60000) return;
    var got = await OV_STORE.get({ ovSyncOn: null, ovRefresh: "" });
    if (got.ovSyncOn !== true || !got.ovRefresh) return;
    lastFocusKick = Date.now();
    kick();
  });

  paintCards().catch(function () {});

  return { ask: ask, kick: kick, describe: describe, page: page, paint: paintCards };
})();
