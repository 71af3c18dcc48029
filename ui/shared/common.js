// The settings model shared by every page: store keys with their defaults, the engine, model
// and language tables, and the small functions that interpret settings.
// Loaded second, after ui/shared/i18n.js (uses tr and ovOwn).

var OV_DEFAULT_PHRASES = [
  ["问候", "您好！感谢您的咨询，请问有什么可以帮您？"],
  ["需求", "请提供您需要的产品型号、规格参数（电流、电压、极数）和数量，我们会尽快为您报价。"],
  ["报价", "这是我们的报价单，请查收。报价有效期为 7 天。"],
  ["交期", "常规型号有现货，3–5 天可以发货；定制产品交期约 15–20 天。"],
  ["付款", "我们接受 T/T 付款：30% 预付款，余款 70% 在发货前付清。"],
  ["样品", "我们可以提供样品供您测试，样品费在您下单后可以退还。"],
  ["认证", "我们的产品有 CE 和 CB 认证，可以提供证书。"],
  ["目录", "这是我们最新的产品目录，请查看。如有感兴趣的型号请告诉我。"],
  ["跟进", "您好，想跟进一下之前的报价，请问有什么问题或需要调整的地方吗？"],
  ["感谢", "感谢您的订单！我们会尽快安排生产，并及时向您更新进度。"]
].map(function (p) { return p[0] + " | " + p[1]; }).join("\n");

var QZEB_DEFAULTS = {
  apiKey: "",
  deepseekKey: "",
  deepseekModel: "deepseek-flash",
  qwenKey: "",
  qwenModel: "qwen-mt-flash",
  qwenRegion: "beijing",
  enabled: true,
  autoIncoming: true,
  translateOwn: false,
  incomingEngine: "deepl",
  outgoingEngine: "qwen",
  incomingTarget: "ZH-HANS",
  outgoingTarget: "EN-US",
  formality: "default",
  useContext: true,
  glossary: "",
  industry: "",
  companyInfo: "",
  autoChatLang: true,
  backTranslate: true,
  numCheck: true,
  localTime: true,
  updateCheck: true,
  uiLang: "auto",
  phraseTrigger: "/",
  phrases: OV_DEFAULT_PHRASES
};

var QZEB_ENGINES = { deepl: "DeepL", qwen: "Qwen-MT", deepseek: "DeepSeek" };
var QZEB_ENGINE_TAGS = { deepl: "DeepL", qwen: "Qwen", deepseek: "DS" };
var QZEB_KEY_FIELDS = { deepl: "apiKey", qwen: "qwenKey", deepseek: "deepseekKey" };

var QZEB_DS_MODELS = [
  ["deepseek-flash", "deepseek-flash（快、便宜，推荐）"],
  ["deepseek-v4-pro", "deepseek-v4-pro（更强、更贵）"]
];
var QZEB_QWEN_MODELS = [
  ["qwen-mt-flash", "qwen-mt-flash（快、便宜，推荐）"],
  ["qwen-mt-plus", "qwen-mt-plus（质量最高）"],
  ["qwen-mt-lite", "qwen-mt-lite（最快，语种较少）"]
];

// [code, Chinese name, English name used in AI prompts, DeepL supports it], in display order.
var QZEB_LANGS = [
  ["ZH-HANS", "简体中文", "Simplified Chinese", true],
  ["ZH-HANT", "繁体中文", "Traditional Chinese", true],
  ["EN-US", "英语（美式）", "American English", true],
  ["EN-GB", "英语（英式）", "British English", true],
  ["AR", "阿拉伯语", "Arabic", true],
  ["RU", "俄语", "Russian", true],
  ["ES", "西班牙语", "Spanish", true],
  ["PT-BR", "葡萄牙语（巴西）", "Brazilian Portuguese", true],
  ["PT-PT", "葡萄牙语（葡萄牙）", "European Portuguese", true],
  ["FR", "法语", "French", true],
  ["DE", "德语", "German", true],
  ["IT", "意大利语", "Italian", true],
  ["TR", "土耳其语", "Turkish", true],
  ["ID", "印尼语", "Indonesian", true],
  ["UK", "乌克兰语", "Ukrainian", true],
  ["PL", "波兰语", "Polish", true],
  ["NL", "荷兰语", "Dutch", true],
  ["JA", "日语", "Japanese", true],
  ["KO", "韩语", "Korean", true],
  ["BN", "孟加拉语", "Bengali", false],
  ["KK", "哈萨克语", "Kazakh", false],
  ["UZ", "乌兹别克语", "Uzbek", false],
  ["HI", "印地语", "Hindi", false],
  ["UR", "乌尔都语", "Urdu", false],
  ["FA", "波斯语", "Persian", false],
  ["VI", "越南语", "Vietnamese", false],
  ["TH", "泰语", "Thai", false],
  ["MS", "马来语", "Malay", false],
  ["FIL", "菲律宾语", "Filipino (Tagalog)", false]
];

function ovText(v) {
  return v == null ? "" : String(v);
}

function qzebDsModel(m) {
  var name = ovText(m).trim();
  if (name === "" || name === "deepseek-chat" || name === "deepseek-reasoner") return "deepseek-flash";
  return name;
}

function qzebQwenModel(m) {
  return ovText(m).trim() || "qwen-mt-flash";
}

function ovTodayStr(d) {
  var day = d instanceof Date ? d : new Date();
  var two = function (n) { return (n < 10 ? "0" : "") + n; };
  return day.getFullYear() + "-" + two(day.getMonth() + 1) + "-" + two(day.getDate());
}

function ovCodeBase(code) {
  return ovText(code).split("-")[0].toUpperCase();
}

function qzebMyBase(s) {
  var own = s && typeof s.incomingTarget === "string" && s.incomingTarget ? s.incomingTarget : "ZH-HANS";
  return ovCodeBase(own);
}

function qzebIsMine(code, s) {
  return ovCodeBase(code) === qzebMyBase(s);
}

function ovMaskPhones(text) {
  // An optional "+", a digit, seven or more digits / spaces / "-" / "(" / ")", and a digit;
  // only runs with nine or more digits are phone numbers (a date like 2026-10-21 has eight).
  return ovText(text).replace(/\+?\d[\d\s\-()]{7,}\d/g, function (run) {
    return run.replace(/\D/g, "").length >= 9 ? "[号码]" : run;
  });
}

function ovIndustry(s) {
  var v = s ? s.industry : undefined;
  if (v == null || typeof v === "object") return "";
  return String(v).trim().slice(0, 300);
}

// One glossary line: { source, parts: [{ tag, value }] } (tag "" for an untagged part), or null.
function ovParseGlossaryLine(line) {
  var m = /^\s*(\S.*?)\s*(=|→|->|\t|：)\s*(.*?)\s*$/.exec(line);
  if (!m) return null;
  var parts = [];
  m[3].split(/\s*[|｜]\s*/).forEach(function (raw) {
    var part = raw.trim();
    var tagged = /^([A-Za-z]{2,3})(?:-[A-Za-z]{2,4})?\s*[:：]\s*(.*)$/.exec(part);
    if (tagged) {
      if (tagged[2].trim()) parts.push({ tag: tagged[1].toLowerCase(), value: tagged[2].trim() });
    } else if (part) {
      parts.push({ tag: "", value: part });
    }
  });
  var multi = parts.length > 1 || parts.some(function (p) { return p.tag !== ""; });
  return { source: m[1], parts: parts, multi: multi };
}

function ovGlossaryFor(glossary, target) {
  var text = ovText(glossary);
  var lines = text.split("\n");
  var parsed = lines.map(ovParseGlossaryLine);
  if (!parsed.some(function (g) { return g && g.multi; })) return text;
  var base = ovText(target).split("-")[0].toLowerCase();
  var out = [];
  lines.forEach(function (line, i) {
    var g = parsed[i];
    if (!g || !g.multi) { out.push(line); return; }
    if (base === "zh") {
      g.parts.forEach(function (p) { out.push(p.value + " = " + g.source); });
      return;
    }
    var pick = g.parts.filter(function (p) { return p.tag === base; })[0] ||
      g.parts.filter(function (p) { return p.tag === ""; })[0];
    if (pick) out.push(g.source + " = " + pick.value);
  });
  return out.join("\n");
}

function ovParsePhrases(text) {
  var list = [];
  ovText(text).split("\n").forEach(function (line) {
    var bar = line.search(/[|｜]/);
    if (bar < 0) return;
    var key = line.slice(0, bar).trim();
    var body = line.slice(bar + 1).trim();
    if (key && body) list.push({ key: key, text: body.replace(/\\n/g, "\n") });
  });
  return list;
}

function ovMatchPhrases(all, query, limit) {
  var max = limit == null ? 12 : limit;
  var q = ovText(query).toLowerCase();
  var ranked = [];
  (all || []).forEach(function (p, i) {
    var rank = 0;
    if (q) {
      var key = ovText(p.key).toLowerCase();
      if (key.indexOf(q) === 0) rank = 0;
      else if (key.indexOf(q) >= 0) rank = 1;
      else if (ovText(p.text).toLowerCase().indexOf(q) >= 0) rank = 2;
      else return;
    }
    ranked.push({ p: p, rank: rank, i: i });
  });
  ranked.sort(function (a, b) { return a.rank - b.rank || a.i - b.i; });
  return ranked.slice(0, max).map(function (r) { return r.p; });
}

// A small action button of the phrase lists: a press keeps the focus where it is (the search
// field) and its click does not reach the row behind it.
function ovPhraseButton(text, title, onClick) {
  var b = document.createElement("button");
  b.type = "button";
  b.className = "ov-ph-action";
  b.textContent = text;
  b.title = title;
  b.setAttribute("aria-label", title);
  b.addEventListener("mousedown", function (e) { e.preventDefault(); });
  b.addEventListener("click", function (e) {
    e.preventDefault();
    e.stopPropagation();
    onClick();
  });
  return b;
}

function ovKeyList(v) {
  return Array.isArray(v) ? v.filter(function (k) { return typeof k === "string"; }) : [];
}

function ovPhrasePrefs(store) {
  var prefs = { recent: [], favorites: [], filter: "" };

  function save() {
    var value = { recent: prefs.recent.slice(), favorites: prefs.favorites.slice() };
    return Promise.resolve()
      .then(function () { return store.set({ ovPhrasePrefs: value }); })
      .catch(function () { /* a lost preference is not worth an error */ });
  }

  prefs.ready = Promise.resolve()
    .then(function () { return store.get({ ovPhrasePrefs: {} }); })
    .then(function (got) {
      var stored = got && got.ovPhrasePrefs;
      prefs.recent = ovKeyList(stored && stored.recent);
      prefs.favorites = ovKeyList(stored && stored.favorites);
    })
    .catch(function () { /* start with empty lists */ });

  prefs.used = function (key) {
    prefs.recent = [key].concat(prefs.recent.filter(function (k) { return k !== key; })).slice(0, 16);
    return save();
  };

  prefs.reset = function () { prefs.filter = ""; };

  prefs.list = function (all) {
    var keys = prefs.filter === "recent" ? prefs.recent : prefs.filter === "star" ? prefs.favorites : null;
    if (!keys) return all;
    var out = [];
    keys.forEach(function (k) {
      var p = (all || []).filter(function (x) { return x.key === k; })[0];
      if (p) out.push(p);
    });
    return out;
  };

  prefs.tools = function (host, redraw) {
    [["star", "收藏", prefs.favorites], ["recent", "最近使用", prefs.recent]].forEach(function (t) {
      if (!t[2].length) return;
      var b = ovPhraseButton(tr(t[1]), tr(t[1]), function () {
        prefs.filter = prefs.filter === t[0] ? "" : t[0];
        redraw();
      });
      b.setAttribute("aria-pressed", prefs.filter === t[0] ? "true" : "false");
      host.appendChild(b);
    });
  };

  prefs.star = function (p, redraw) {
    var on = prefs.favorites.indexOf(p.key) >= 0;
    return ovPhraseButton(on ? "★" : "☆", tr(on ? "取消收藏" : "收藏"), function () {
      if (prefs.favorites.indexOf(p.key) >= 0) {
        prefs.favorites = prefs.favorites.filter(function (k) { return k !== p.key; });
      } else {
        prefs.favorites = prefs.favorites.concat([p.key]);
      }
      if (prefs.filter === "star" && !prefs.favorites.length) prefs.filter = "";
      save();
      redraw();
    });
  };

  return prefs;
}

// The fill-in fields {{name}} of a phrase text, distinct, in order of first appearance.
function ovPhraseFields(text) {
  var names = [];
  ovText(text).replace(/\{\{([^{}\r\n]{1,32})\}\}/g, function (whole, name) {
    if (names.indexOf(name) < 0) names.push(name);
    return whole;
  });
  return names;
}

function ovFillText(text, values) {
  return ovText(text).replace(/\{\{([^{}\r\n]{1,32})\}\}/g, function (whole, name) {
    var v = ovOwn(values, name) ? values[name].trim() : "";
    return v ? v : whole;
  });
}

function ovFillPhrase(p) {
  var fields = ovPhraseFields(p.text);
  if (!fields.length) return Promise.resolve(p.text);

  return new Promise(function (resolve) {
    var old = document.getElementById("ov-phrase-vars");
    if (old) old.remove();

    var dlg = document.createElement("dialog");
    dlg.id = "ov-phrase-vars";
    var form = document.createElement("form");
    form.noValidate = true; // blank-only input is refused here, not by the browser bubble
    var title = document.createElement("b");
    title.className = "pv-title";
    title.textContent = p.key;
    form.appendChild(title);

    var inputs = {};
    fields.forEach(function (name) {
      var label = document.createElement("label");
      label.className = "pv-field";
      var caption = document.createElement("span");
      caption.textContent = name;
      var input = document.createElement("input");
      input.type = "text";
      input.required = true;
      input.maxLength = 160;
      input.autocomplete = "off";
      input.setAttribute("autocomplete", "off");
      input.name = name;
      label.appendChild(caption);
      label.appendChild(input);
      form.appendChild(label);
      inputs[name] = input;
    });

    var preview = document.createElement("div");
    preview.className = "pv-preview";
    form.appendChild(preview);

    var actions = document.createElement("div");
    actions.className = "pv-actions";
    var cancel = document.createElement("button");
    cancel.type = "button";
    cancel.className = "btn";
    cancel.textContent = tr("取消");
    var submit = document.createElement("button");
    submit.type = "submit";
    submit.className = "btn primary";
    submit.textContent = tr("翻译并插入");
    actions.appendChild(cancel);
    actions.appendChild(submit);
    form.appendChild(actions);
    dlg.appendChild(form);

    function values() {
      var v = {};
      fields.forEach(function (name) { v[name] = inputs[name].value; });
      return v;
    }
    function update() { preview.textContent = ovFillText(p.text, values()); }

    var result = null;
    var done = false;
    function finish() {
      if (done) return;
      done = true;
      if (dlg.open && typeof dlg.close === "function") dlg.close();
      dlg.remove();
      resolve(result);
    }

    form.addEventListener("input", update);
    form.addEventListener("submit", function (e) {
      e.preventDefault();
      for (var i = 0; i < fields.length; i++) {
        if (!inputs[fields[i]].value.trim()) { inputs[fields[i]].focus(); return; }
      }
      result = ovFillText(p.text, values());
      finish();
    });
    cancel.addEventListener("click", finish);
    dlg.addEventListener("cancel", function (e) { e.preventDefault(); finish(); });
    dlg.addEventListener("close", finish);
    dlg.addEventListener("keydown", function (e) {
      if (e.key === "Escape") { e.preventDefault(); finish(); }
    });

    update();
    document.body.appendChild(dlg);
    if (typeof dlg.showModal === "function") dlg.showModal();
    else dlg.setAttribute("open", "");
    inputs[fields[0]].focus();
  });
}

function qzebBackRequest(foreign, targetCode, s) {
  var row = QZEB_LANGS.filter(function (r) { return r[0] === targetCode; })[0];
  return {
    type: "translate",
    texts: [foreign],
    target: s.incomingTarget,
    direction: "incoming",
    engine: row && row[3] ? "deepl" : "qwen",
    source: targetCode
  };
}

var OV_API_KEY_FIELDS = ["apiKey", "deepseekKey", "qwenKey"];

function ovJsonType(v) {
  if (v === null) return "null";
  if (Array.isArray(v)) return "array";
  return typeof v;
}

// The settings of a browser-extension backup that the desktop takes over. Only the shared
// keys are taken, each only with the type of its default; an API key only when it holds text,
// so a backup made without keys never erases keys already entered.
function ovMergeSettings(src) {
  var patch = Object.create(null);
  var count = 0;
  var keys = false;
  if (src && typeof src === "object" && !Array.isArray(src)) {
    Object.keys(src).forEach(function (name) {
      if (!ovOwn(QZEB_DEFAULTS, name)) return;
      var v = src[name];
      if (OV_API_KEY_FIELDS.indexOf(name) >= 0) {
        if (typeof v !== "string" || v.trim() === "") return;
        keys = true;
      } else if (ovJsonType(v) !== ovJsonType(QZEB_DEFAULTS[name])) {
        return;
      }
      patch[name] = v;
      count++;
    });
  }
  return { patch: patch, settings: count, keys: keys };
}
