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

// ---- Texts that follow a change of the interface language ----------------------------------
// A page that keeps markup across renders (a form, a pushed page) builds its texts as live
// texts and calls ovRelabel on that markup when it renders again.

// A text node whose text `fn` composes, now and at every ovRelabel.
function ovLiveText(fn) {
  var node = document.createTextNode(String(fn()));
  node.ovText = fn;
  return node;
}

// An attribute (title, placeholder, aria-label) that `fn` composes, now and at every ovRelabel.
function ovLiveAttr(el, name, fn) {
  el.setAttribute(name, String(fn()));
  if (!el.ovAttrs) el.ovAttrs = {};
  el.ovAttrs[name] = fn;
  return el;
}

function ovRelabel(root) {
  if (!root) return;
  var walker = (root.ownerDocument || document).createTreeWalker(root, 1 | 4 /* elements and texts */);
  for (var n = root; n; n = walker.nextNode()) {
    if (typeof n.ovText === "function") n.nodeValue = String(n.ovText());
    if (n.ovAttrs) {
      for (var name in n.ovAttrs) {
        if (ovOwn(n.ovAttrs, name)) n.setAttribute(name, String(n.ovAttrs[name]()));
      }
    }
  }
}

// A text that `tr` composed in the language of that moment (an engine's error or note, a
// number-check finding), in the current language. A dictionary text, or a text made from a
// dictionary text with placeholders, is recognised in either language; any other text (a
// service's own words) stays as it is.
var ovInLangTables = null;

function ovInLangTemplate(text) {
  var names = [];
  var literal = "";
  var source = text.split(/\{(\w+)\}/).map(function (part, i) {
    if (i % 2) {
      names.push(part);
      return "([\\s\\S]+?)";
    }
    literal += part;
    return part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  }).join("");
  // A template of placeholders and punctuation alone ("{m}/{d}") would match almost anything.
  if (!names.length || !/\p{L}/u.test(literal)) return null;
  return { re: new RegExp("^" + source + "$"), names: names };
}

function ovInLangBuild() {
  var keys = Object.keys(OV_EN);
  if (ovInLangTables && ovInLangTables.size === keys.length) return ovInLangTables;
  var zhOf = {};
  var templates = [];
  keys.forEach(function (zh) {
    var en = String(OV_EN[zh]);
    if (!ovOwn(zhOf, en)) zhOf[en] = zh;
    var zt = ovInLangTemplate(zh);
    var et = ovInLangTemplate(en);
    if (zt && et) templates.push({ zh: zt, en: et, text: { zh: zh, en: en } });
  });
  ovInLangTables = { size: keys.length, zhOf: zhOf, templates: templates };
  return ovInLangTables;
}

function ovInLang(text) {
  var t = text == null ? "" : String(text);
  if (!t) return t;
  var tables = ovInLangBuild();
  var from = OV_LANG === "en" ? "zh" : "en";
  var to = OV_LANG === "en" ? "en" : "zh";
  if (from === "zh" && ovOwn(OV_EN, t)) return String(OV_EN[t]);
  if (from === "en" && ovOwn(tables.zhOf, t)) return tables.zhOf[t];
  for (var i = 0; i < tables.templates.length; i++) {
    var tpl = tables.templates[i];
    var m = tpl[from].re.exec(t);
    if (!m) continue;
    var vars = {};
    // A filled-in value can itself be such a text (an engine's error inside a fallback note).
    tpl[from].names.forEach(function (name, k) { vars[name] = ovInLang(m[k + 1]); });
    return tpl.text[to].replace(/\{(\w+)\}/g, function (whole, name) {
      return ovOwn(vars, name) ? vars[name] : whole;
    });
  }
  return t;
}
