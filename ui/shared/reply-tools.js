// The reply coach under a drafted reply: the customer's questions with the draft sentence that
// answers each, and revisions of the draft with a negotiation strategy, keeping every version.
// Loaded after shared/replycore.js. Everything the model wrote goes in as text, never markup.

var OV_COACH_STRATEGIES = [
  ["", "自然回复"],
  ["firm", "坚持价格"],
  ["win", "争取订单"],
  ["trade", "有条件让步"],
  ["compare", "了解竞品"],
  ["cover", "补充漏答"]
];

var OV_COACH_MAX_DRAFT = 3000;

// The coach lives in the popup's draft form across renders, so its own texts are live texts
// (ovLiveText, composed again when the popup renders in another interface language); `text`
// is either a function composing the text or a text of someone else's (the model's).
function ovCoachEl(tag, cls, text) {
  var n = document.createElement(tag);
  if (cls) n.className = cls;
  if (typeof text === "function") n.appendChild(ovLiveText(text));
  else if (text) n.textContent = text;
  return n;
}

function ovCoachSelect(label, options) {
  var sel = document.createElement("select");
  ovLiveAttr(sel, "aria-label", label);
  ovLiveAttr(sel, "title", label);
  options.forEach(function (o) {
    var opt = document.createElement("option");
    opt.value = o[0];
    opt.appendChild(ovLiveText(o[1]));
    sel.appendChild(opt);
  });
  return sel;
}

function ovCoachVersion(result) {
  var r = result && typeof result === "object" ? result : {};
  return Object.assign({}, r, {
    draft: ovText(r.draft),
    questions: Array.isArray(r.questions) ? r.questions.slice() : []
  });
}

// ta: the draft text area; first: the first reply result; ask({ strategy, draft }) resolves a
// new reply result; onVersion(result) is told whenever a version's draft is put into `ta`.
function ovReplyTools(ta, first, ask, onVersion) {
  var versions = [ovCoachVersion(first)];
  var current = 0;
  var busy = false;

  var root = ovCoachEl("div", "ov-coach");

  // Questions section.
  var qBox = ovCoachEl("details", "ov-coach-questions");
  var qSummary = ovCoachEl("summary");
  var qList = ovCoachEl("div", "ov-coach-list");
  var coverBtn = ovCoachEl("button", "ov-coach-cover", function () { return tr("补充漏答"); });
  coverBtn.type = "button";
  qBox.appendChild(qSummary);
  qBox.appendChild(qList);
  qBox.appendChild(coverBtn);

  // Strategy section.
  var sBox = ovCoachEl("details", "ov-coach-strategy");
  sBox.appendChild(ovCoachEl("summary", "", function () { return tr("回复策略"); }));
  var line = ovCoachEl("div", "ov-coach-line");
  var strategy = ovCoachSelect(function () { return tr("回复策略"); }, OV_COACH_STRATEGIES.map(function (o) { return [o[0], function () { return tr(o[1]); }]; }));
  strategy.className = "ov-coach-pick";
  var update = ovCoachEl("button", "ov-coach-update", function () { return tr("更新草稿"); });
  update.type = "button";
  var versionPick = ovCoachSelect(function () { return tr("草稿版本"); }, []);
  versionPick.className = "ov-coach-versions";
  versionPick.hidden = true;
  line.appendChild(strategy);
  line.appendChild(update);
  line.appendChild(versionPick);
  sBox.appendChild(line);
  sBox.appendChild(ovCoachEl("div", "ov-coach-tip", function () { return tr("更新时会将当前草稿和选中的消息发给 DeepSeek。"); }));
  var notice = ovCoachEl("div", "ov-coach-notice");
  notice.setAttribute("role", "status");
  sBox.appendChild(notice);

  root.appendChild(qBox);
  root.appendChild(sBox);

  // Notices are the program's texts or an engine's error, shown in the language of each render.
  function say(text) {
    notice.textContent = "";
    if (text) notice.appendChild(ovLiveText(function () { return ovInLang(text); }));
  }

  function paintQuestions() {
    var qs = versions[current].questions;
    qBox.hidden = !qs.length;
    while (qList.firstChild) qList.removeChild(qList.firstChild);
    var text = ta.value;
    var pending = 0;
    qs.forEach(function (q) {
      var answered = !!q.evidence && text.indexOf(q.evidence) >= 0;
      if (!answered) pending++;
      qList.appendChild(ovCoachEl("div", answered ? "ov-coach-q" : "ov-coach-q ov-pending",
        answered ? "✓ " + q.question + " · " + q.evidence : "○ " + q.question));
    });
    qSummary.textContent = "";
    qSummary.appendChild(ovLiveText(function () { return tr("客户问题 {n} 项，待核对 {m} 项", { n: qs.length, m: pending }); }));
    coverBtn.hidden = pending === 0;
  }

  function paintVersions() {
    while (versionPick.firstChild) versionPick.removeChild(versionPick.firstChild);
    versions.forEach(function (v, i) {
      var opt = document.createElement("option");
      opt.value = String(i);
      opt.appendChild(ovLiveText(function () { return tr("第 {n} 版", { n: i + 1 }); }));
      versionPick.appendChild(opt);
    });
    versionPick.value = String(current);
    versionPick.hidden = versions.length < 2;
  }

  function choose(i) {
    current = i;
    versionPick.value = String(i);
    ta.value = versions[i].draft;
    // Dependants of the text area (the popup's placeholder warning, this coach) follow.
    ta.dispatchEvent(new Event("input", { bubbles: true }));
    say("");
    if (typeof onVersion === "function") onVersion(versions[i]);
  }

  ta.addEventListener("input", function () {
    versions[current].draft = ta.value;
    paintQuestions();
  });

  versionPick.addEventListener("change", function () {
    var i = Number(versionPick.value);
    if (i >= 0 && i < versions.length) choose(i);
  });

  coverBtn.addEventListener("click", function () {
    strategy.value = "cover";
    sBox.open = true;
    update.focus();
  });

  async function revise() {
    var text = ta.value;
    var from = current;
    busy = true;
    update.disabled = true;
    say(tr("DeepSeek 正在起草回复…"));
    try {
      var r = await Promise.resolve().then(function () { return ask({ strategy: strategy.value, draft: text }); });
      if (!r || typeof r.draft !== "string" || !r.draft.trim()) {
        throw new Error(r && r.error ? ovText(r.error) : tr("DeepSeek 返回格式异常"));
      }
      versions.push(ovCoachVersion(r));
      paintVersions();
      if (ta.value === text && current === from) {
        choose(versions.length - 1);
      } else {
        say(tr("新草稿已保留，可切换版本查看"));
      }
    } catch (e) {
      say(e && e.message ? String(e.message) : ovText(e));
    } finally {
      busy = false;
      update.disabled = false;
    }
  }

  update.addEventListener("click", function (ev) {
    // Clicks the page replays for a non-interactive window are synthetic; only the user's own
    // clicks may send the draft.
    if (!ev.isTrusted || update.disabled || busy) return;
    if (ta.value.length > OV_COACH_MAX_DRAFT) {
      say(tr("请将草稿缩短到 3000 字内"));
      return;
    }
    revise();
  });

  paintQuestions();
  paintVersions();
  return root;
}
