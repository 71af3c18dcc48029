'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js'];

test('tr looks up own entries only and fills placeholders once, in both languages', () => {
  const page = loadScripts(SCRIPTS);
  page.run('extra entries', 'OV_EN["{n} 分钟前"] = "{n} min ago"; OV_EN["{a} 和 {b}"] = "{a} and {b}";');
  const tr = page.eval('tr');
  const cases = [
    // [language, key, vars, want]
    ['zh', '{n} 分钟前', { n: 5 }, '5 分钟前'],
    ['en', '{n} 分钟前', { n: 5 }, '5 min ago'],
    ['en', '{n} 分钟前', undefined, '{n} min ago'],
    ['en', '{n} 分钟前', {}, '{n} min ago'],
    ['en', '没有词条 {x}', { x: 'y' }, '没有词条 y'],
    ['en', '{a} 和 {b}', { a: '{b}', b: 'B' }, '{b} and B'],
    ['en', '{a} 和 {b}', { a: 0, b: false }, '0 and false'],
    ['en', '取消', undefined, 'Cancel'],
    ['zh', '取消', undefined, '取消'],
    ['en', 'constructor', undefined, 'constructor'],
    ['en', '__proto__', undefined, '__proto__'],
    ['en', 'toString', {}, 'toString'],
    ['en', '{constructor} {toString}', {}, '{constructor} {toString}'],
    ['en', '{a-b} {a_1}', { 'a-b': 'x', a_1: 'y' }, '{a-b} y'],
    ['en', undefined, undefined, ''],
  ];
  for (const [lang, key, vars, want] of cases) {
    page.eval(`OV_LANG = ${JSON.stringify(lang)}`);
    assert.equal(tr(key, vars), want, JSON.stringify([lang, key, vars]));
  }
  page.close();
});

test('ovSetUiLang follows uiLang, or the webview language for anything else', () => {
  const cases = [
    // [navigator.languages, uiLang, want]
    [['zh-TW', 'en'], 'auto', 'zh'],
    [['ZH-cn'], 'auto', 'zh'],
    [['en-GB', 'zh-CN'], 'auto', 'en'],
    [['fr-FR'], '', 'en'],
    [['fr-FR'], undefined, 'en'],
    [['fr-FR'], 'de', 'en'],
    [['zh-HK'], 'en', 'en'],
    [['en-US'], 'zh', 'zh'],
    [[], 'auto', 'zh'],
  ];
  for (const [languages, v, want] of cases) {
    const page = loadScripts(SCRIPTS, { languages });
    page.window.v = v;
    assert.equal(page.eval('ovSetUiLang(v)'), want, JSON.stringify([languages, v]));
    assert.equal(page.eval('OV_LANG'), want);
    assert.equal(page.document.documentElement.getAttribute('lang'), want === 'en' ? 'en' : 'zh-CN');
    page.close();
  }
});

test('ovSetUiLang gives Chinese when the preference cannot be read', () => {
  const page = loadScripts(SCRIPTS, {
    before(p) { Object.defineProperty(p.window.navigator, 'languages', { get() { throw new Error('no'); } }); },
  });
  assert.equal(page.eval('ovSetUiLang("auto")'), 'zh');
  page.close();
});

test('language names and options in both languages', () => {
  const page = loadScripts(SCRIPTS);
  const row = (code) => `QZEB_LANGS.filter(function (r) { return r[0] === "${code}"; })[0]`;
  const cases = [
    ['zh', 'TH', '泰语', '泰语（AI）'],
    ['en', 'TH', 'Thai', 'Thai (AI)'],
    ['zh', 'EN-GB', '英语（英式）', '英语（英式）'],
    ['en', 'EN-GB', 'English (UK)', 'English (UK)'],
    ['en', 'ZH-HANS', 'Chinese (Simplified)', 'Chinese (Simplified)'],
    ['en', 'FIL', 'Filipino (Tagalog)', 'Filipino (Tagalog) (AI)'],
    ['en', 'DE', 'German', 'German'],
  ];
  for (const [lang, code, name, option] of cases) {
    page.eval(`OV_LANG = "${lang}"`);
    assert.equal(page.eval(`ovLangName(${row(code)})`), name);
    assert.equal(page.eval(`ovLangOption(${row(code)})`), option);
  }
  assert.equal(page.eval('ovLangName(undefined)'), '');
  assert.equal(page.eval('ovLangOption(null)'), '');
  page.close();
});

const FIXTURE = `<!DOCTYPE html><html lang="zh-CN"><head><title>Orvanta 设置</title></head><body>
  <nav><a href="#">
      取消
    </a><span>搜索快捷话术，例如
      交期、报价</span><b>不在词典里</b></nav>
  <p data-t="fx.para">中文段落 <b>粗体</b></p>
  <p data-t="constructor">保留</p>
  <input id="q" placeholder=" 搜索快捷话术，例如 交期、报价 "><img id="logo" alt="收藏" src="data:,">
  <button id="b" title="关闭" aria-label="取消">x</button>
  <textarea>取消</textarea><script>/* 取消 */</script><style>/* 取消 */</style>
</body></html>`;

test('ovApplyI18n translates the static markup of a page in English only', () => {
  const zh = loadScripts(SCRIPTS, { html: FIXTURE });
  zh.run('entries', 'OV_EN_HTML["fx.para"] = "An English <b>paragraph</b>";');
  const before = zh.document.body.innerHTML;
  zh.eval('ovApplyI18n(document.body)');
  assert.equal(zh.document.body.innerHTML, before);
  zh.close();

  const page = loadScripts(SCRIPTS, { html: FIXTURE });
  page.run('entries', 'OV_EN_HTML["fx.para"] = "An English <b>paragraph</b>";');
  page.eval('ovSetUiLang("en"); ovApplyI18n(document.body)');
  const doc = page.document;
  const nav = doc.querySelector('nav');
  assert.equal(nav.querySelector('a').textContent, ' Cancel ');
  assert.equal(nav.querySelector('span').textContent, 'Search quick phrases, e.g. lead time, quote');
  assert.equal(nav.querySelector('b').textContent, '不在词典里');
  assert.equal(doc.querySelector('[data-t="fx.para"]').innerHTML, 'An English <b>paragraph</b>');
  assert.equal(doc.querySelector('[data-t="constructor"]').textContent, '保留');
  assert.equal(doc.getElementById('q').getAttribute('placeholder'), 'Search quick phrases, e.g. lead time, quote');
  assert.equal(doc.getElementById('logo').getAttribute('alt'), 'Favourite');
  assert.equal(doc.getElementById('b').title, 'Close');
  assert.equal(doc.getElementById('b').getAttribute('aria-label'), 'Cancel');
  assert.equal(doc.querySelector('textarea').value, '取消');
  assert.equal(doc.querySelector('script').textContent, '/* 取消 */');
  assert.equal(doc.querySelector('style').textContent, '/* 取消 */');
  assert.equal(doc.title, 'Orvanta Settings');
  page.close();
});

test('ovInLang turns a text tr made in one language into the current one, and leaves other texts', () => {
  const page = loadScripts(SCRIPTS);
  const cases = [
    // [current language, text shown, want]
    ['en', 'DeepL API Key 无效', 'Invalid DeepL API key'],
    ['zh', 'Invalid DeepL API key', 'DeepL API Key 无效'],
    ['en', 'DeepL 返回错误 503', 'DeepL error 503'],
    ['zh', 'DeepL error 503', 'DeepL 返回错误 503'],
    ['en', 'DeepL 出错（DeepL API Key 无效），已改用 Qwen-MT', 'DeepL failed (Invalid DeepL API key), used Qwen-MT instead'],
    ['en', 'Invalid DeepL API key', 'Invalid DeepL API key'],
    ['zh', 'DeepL API Key 无效', 'DeepL API Key 无效'],
    // A service's own words, and texts that only templates of punctuation would match.
    ['en', 'quota exceeded for project 7', 'quota exceeded for project 7'],
    ['zh', '11/5', '11/5'],
    ['en', '（备注）', '（备注）'],
    ['en', '', ''],
  ];
  for (const [lang, text, want] of cases) {
    page.eval(`ovSetUiLang(${JSON.stringify(lang)})`);
    page.window.__t = text;
    assert.equal(page.eval('ovInLang(__t)'), want, `${lang}: ${text}`);
  }
  page.close();
});
