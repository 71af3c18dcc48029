// Interface language, the `tr` lookup and the shared English dictionaries.
// Loaded first on every page. Every interface text is written in Simplified Chinese and the
// Chinese text itself is the dictionary key; a text without an English entry shows in Chinese.

var OV_LANG = "zh";

function ovOwn(obj, key) {
  return obj != null && Object.prototype.hasOwnProperty.call(obj, key);
}

// English names of the language codes whose prompt names (the third column of QZEB_LANGS)
// read oddly in a language chooser.
var OV_LANG_EN = {
  "ZH-HANS": "Chinese (Simplified)",
  "ZH-HANT": "Chinese (Traditional)",
  "EN-US": "English (US)",
  "EN-GB": "English (UK)",
  "PT-BR": "Portuguese (Brazil)",
  "PT-PT": "Portuguese (Portugal)"
};

var OV_EN = {
  // Punctuation, so that composed texts read naturally in English.
  "：": ": ",
  "、": ", ",
  "；": "; ",
  "（{x}）": " ({x})",
  "（AI）": " (AI)",

  // Shared settings model: model choices.
  "deepseek-flash（快、便宜，推荐）": "deepseek-flash (fast, cheap, recommended)",
  "deepseek-v4-pro（更强、更贵）": "deepseek-v4-pro (stronger, pricier)",
  "qwen-mt-flash（快、便宜，推荐）": "qwen-mt-flash (fast, cheap, recommended)",
  "qwen-mt-plus（质量最高）": "qwen-mt-plus (best quality)",
  "qwen-mt-lite（最快，语种较少）": "qwen-mt-lite (fastest, fewer languages)",

  // Shared settings model: quick phrases, favourites and fill-in fields.
  "收藏": "Favourite",
  "取消收藏": "Remove from favourites",
  "最近使用": "Recent",
  "取消": "Cancel",
  "翻译并插入": "Translate and insert",

  // Shared engine messages.
  "请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key":
    "Click the extension icon in the toolbar and add at least one translation engine API key",

  // Shared dates.
  "{m}月{d}日": "{m}/{d}",
  "{n} 分钟前": "{n} min ago"
};

// English paragraphs with markup, keyed by the name that static markup gives in `data-t`.
var OV_EN_HTML = {};

// The text to show for the Chinese text `zh`, with {name} placeholders filled from `vars`
// in one pass (a filled value that itself holds "{x}" is left alone).
function tr(zh, vars) {
  var key = zh == null ? "" : String(zh);
  var text = OV_LANG === "en" && ovOwn(OV_EN, key) ? String(OV_EN[key]) : key;
  if (vars == null || typeof vars !== "object") return text;
  return text.replace(/\{(\w+)\}/g, function (whole, name) {
    return ovOwn(vars, name) ? String(vars[name]) : whole;
  });
}

// The webview's preferred language reduced to "zh" or "en"; "zh" when it cannot be read.
function ovPreferredLang() {
  try {
    var nav = typeof navigator === "undefined" ? null : navigator;
    if (!nav) return "zh";
    var first = nav.languages && nav.languages.length ? nav.languages[0] : nav.language;
    if (typeof first !== "string" || first === "") return "zh";
    return /^zh/i.test(first) ? "zh" : "en";
  } catch (e) {
    return "zh";
  }
}

function ovSetUiLang(v) {
  OV_LANG = v === "zh" || v === "en" ? v : ovPreferredLang();
  try {
    document.documentElement.setAttribute("lang", OV_LANG === "en" ? "en" : "zh-CN");
  } catch (e) {
    // no document (a worker or a bare test context): the language still applies to tr
  }
  return OV_LANG;
}

// Display name of a QZEB_LANGS row [code, Chinese name, English name, DeepL supports it].
function ovLangName(l) {
  if (!l || typeof l !== "object") return "";
  if (OV_LANG === "en") return ovOwn(OV_LANG_EN, l[0]) ? OV_LANG_EN[l[0]] : String(l[2] || "");
  return String(l[1] || "");
}

function ovLangOption(l) {
  var name = ovLangName(l);
  return l && typeof l === "object" && l[3] === false ? name + tr("（AI）") : name;
}

function ovI18nKey(text) {
  return String(text).replace(/\s+/g, " ").trim();
}

var OV_I18N_ATTRS = ["placeholder", "title", "aria-label", "alt"];

// Translates the static markup below `root` in place; does nothing unless the interface is
// English. Markup added later is built with tr by the page scripts.
function ovApplyI18n(root) {
  if (OV_LANG !== "en") return;
  var doc = typeof document === "undefined" ? null : document;
  root = root || (doc && doc.body);
  if (!root || !root.querySelectorAll) return;
  var i;

  var paragraphs = root.querySelectorAll("[data-t]");
  for (i = 0; i < paragraphs.length; i++) {
    var name = paragraphs[i].getAttribute("data-t");
    // Dictionary paragraphs are fixed texts of the program and hold no user input.
    if (ovOwn(OV_EN_HTML, name)) paragraphs[i].innerHTML = OV_EN_HTML[name];
  }

  var owner = root.ownerDocument || doc;
  var walker = owner.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  var texts = [];
  for (var n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  for (i = 0; i < texts.length; i++) {
    var node = texts[i];
    var parent = node.parentNode && node.parentNode.nodeName;
    if (parent === "SCRIPT" || parent === "STYLE" || parent === "TEXTAREA") continue;
    var raw = node.nodeValue;
    var key = ovI18nKey(raw);
    if (!key || !ovOwn(OV_EN, key)) continue;
    node.nodeValue = (/^\s/.test(raw) ? " " : "") + OV_EN[key] + (/\s$/.test(raw) ? " " : "");
  }

  var withAttrs = root.querySelectorAll("[placeholder],[title],[aria-label],[alt]");
  for (i = 0; i < withAttrs.length; i++) {
    for (var a = 0; a < OV_I18N_ATTRS.length; a++) {
      var value = withAttrs[i].getAttribute(OV_I18N_ATTRS[a]);
      if (value == null) continue;
      var attrKey = value.trim();
      if (ovOwn(OV_EN, attrKey)) withAttrs[i].setAttribute(OV_I18N_ATTRS[a], OV_EN[attrKey]);
    }
  }

  if (doc && ovOwn(OV_EN, doc.title)) doc.title = OV_EN[doc.title];
}
