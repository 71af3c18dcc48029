// The About page's update rows: the running version, a new version with its notes, the
// state of the last check, and the buttons to check now and to open the download page.
// Notes come from the version file and are set as text.

(function ovUpdateUi() {
  var $ = function (id) { return document.getElementById(id); };

  function ago(checkedAt) {
    var s = Math.max(0, Math.floor((Date.now() - Number(checkedAt)) / 1000));
    if (s < 120) return tr("刚刚");
    if (s < 3600) return tr("{n} 分钟前", { n: Math.floor(s / 60) });
    if (s < 86400) return tr("{n} 小时前", { n: Math.floor(s / 3600) });
    return tr("{n} 天前", { n: Math.floor(s / 86400) });
  }

  function show(el, on) {
    if (el) el.hidden = !on;
  }

  async function paint() {
    if (!$("updTitle") || !$("updSub")) return;
    var st = await ovDeskReadUpdate();
    var rec = st.ovDeskUpdate;
    if ($("ver")) $("ver").textContent = st.current;
    var row = $("updRow");
    var hasNew = !!(rec && rec.hasNew);
    show($("dotAbout"), hasNew);
    show($("updGet"), hasNew);
    show($("updCheckNow"), !hasNew);
    if (row) row.classList.toggle("has", hasNew);
    var notes = $("updNotes");
    if (notes) notes.textContent = "";
    if (hasNew) {
      $("updTitle").textContent = tr("有新版本 v{v}", { v: rec.latest });
      $("updSub").textContent = rec.date
        ? tr("{d} 发布 · 你现在是 v{c}", { d: rec.date, c: rec.current })
        : tr("你现在是 v{c}", { c: rec.current });
      var list = ovDeskUpdateNotes(rec);
      list.forEach(function (n) {
        var li = document.createElement("li");
        li.textContent = n;
        notes.appendChild(li);
      });
      show(notes, list.length > 0);
      return;
    }
    show(notes, false);
    var checked = rec && typeof rec.checkedAt === "number";
    $("updTitle").textContent = checked && !rec.error ? tr("已经是最新版本") : tr("检查新版本");
    if (!checked) {
      $("updSub").textContent = st.updateCheck !== false ? tr("打开软件后会自动检查") : tr("自动检查已关闭，可以点“现在检查”");
    } else if (rec.error) {
      $("updSub").textContent = tr("{e}（{t}）", { e: tr(rec.error), t: ago(rec.checkedAt) });
    } else {
      $("updSub").textContent = tr("上次检查：{t}", { t: ago(rec.checkedAt) });
    }
  }

  var repaint = function () { paint().catch(function () {}); };

  ovListen("store:changed", function (keys) {
    if (Array.isArray(keys) && (keys.indexOf("ovDeskUpdate") >= 0 || keys.indexOf("updateCheck") >= 0)) repaint();
  }).catch(function () {});

  var now = $("updCheckNow");
  if (now) {
    now.addEventListener("click", async function () {
      now.disabled = true;
      $("updSub").textContent = tr("正在检查…");
      try {
        await ovDeskCheckUpdate(true);
      } catch (e) {
        // The record holds the failure.
      }
      now.disabled = false;
      repaint();
    });
  }
  var get = $("updGet");
  if (get) {
    get.addEventListener("click", function () {
      ovInvoke("open_site", { page: OV_DESK_PAGE }).catch(function () {});
    });
  }
  repaint();
  setInterval(repaint, 60000);
})();
