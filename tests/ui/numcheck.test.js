'use strict';
// The number check between the user's text and its translation.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/localtime.js', 'shared/numcheck.js'];

function checker(uiLang = 'zh') {
  const p = loadScripts(SCRIPTS);
  p.eval(`ovSetUiLang(${JSON.stringify(uiLang)})`);
  p.check = (src, out, lang) => {
    p.window.__args = [src, out, lang === undefined ? undefined : { lang }];
    return p.json('ovNumCheck(__args[0], __args[1], __args[2])');
  };
  return p;
}

const texts = (list) => list.map((f) => f.text);

test('numbers: local ways of writing, multipliers and powers of ten', () => {
  const p = checker();
  const cases = [
    // [source, translation, language, red texts, ok texts]
    ['1.5万', '15.000', 'ES', [], ['数字 15,000']],
    ['1.5万', '1,5 millones', 'ES', ['数字对不上：原文“1.5万”= 15,000，译文“1,5 millones”= 1,500,000（多了 100 倍）'], []],
    ['1,500 件', '1.500 piezas', 'ES', [], ['数字 1,500']],
    ['0.95', '0,95', 'ES', [], ['数字 0.95']],
    ['500', '50', 'EN-US', ['数字对不上：原文“500”= 500，译文“50”= 50（少了 10 倍）'], []],
    ['3 台', 'three units', 'EN-US', [], []],
    ['30 台', 'thirty units', 'EN-US', ['原文的“30”在译文里找不到'], []],
    ['2.5', 'two and a half', 'EN-US', ['原文的“2.5”在译文里找不到'], []],
    ['3万', 'thirty', 'EN-US', ['原文的“3万”在译文里找不到'], []],
    ['1 500 000', '1.500.000', 'FR', [], ['数字 1,500,000']],
    ['1,234.56', '1.234,56', 'DE', [], ['数字 1,234.56']],
    ['15 mil', '15000', 'ES', [], ['数字 15,000']],
    ['15000', '15 mil', 'ES', [], ['数字 15,000']],
    ['2 亿', '200 millones de dólares', 'ES', [], ['数字 200,000,000']],
    ['5k', '5000', 'EN-US', [], ['数字 5,000']],
    ['5 kg', '5 kg', 'EN-US', [], []],
    ['2百万', '2 million', 'EN-US', [], ['数字 2,000,000']],
    ['0.500', '0,5', 'ES', [], ['数字 0.5']],
  ];
  for (const [src, out, lang, red, ok] of cases) {
    const r = p.check(src, out, lang);
    assert.deepEqual(texts(r.bad), red, `${src} → ${out}`);
    assert.deepEqual(r.ok, ok, `${src} → ${out}`);
    assert.deepEqual(r.warn, []);
  }
  p.close();
});

test('numbers: seven or more matched ones are cut after six', () => {
  const p = checker();
  const src = '13、14、15、16、17、18、19、2';
  const r = p.check(src, src, 'EN-US');
  assert.deepEqual(r.ok, ['数字 13、14、15、16、17、18…']);
  assert.equal(r.n, 8);
  p.close();
});

test('phones and clock times are not checked; digits of other scripts are', () => {
  const p = checker();
  const cases = [
    ['电话 +86 138 0013 8000，10:30 开会', 'Call +86 139 0013 8001, meeting at 11:45', 'EN-US', [], 0],
    ['交货 2026-10-21 10:30', 'delivery 2026-10-21 11:00', 'EN-US', [], 1],
    ['订单 12345678', 'order 12345679', 'EN-US', ['原文的“12345678”在译文里找不到'], 1],
    ['数量 30，单价 0.95', 'الكمية ٣٠، السعر ٠٫٩٥', 'AR', [], 2],
    ['数量 1500', '数量 １５００', 'JA', [], 1],
    ['数量 30', 'मात्रा ३०', 'HI', [], 1],
  ];
  for (const [src, out, lang, red, n] of cases) {
    const r = p.check(src, out, lang);
    assert.deepEqual(texts(r.bad), red, out);
    assert.equal(r.n, n, out);
  }
  assert.equal(p.eval('ovAsciiDigits("٣٠٫٥ ١٬٠٠٠ ３０，５")'), '30.5 1,000 30,5');
  assert.equal(p.eval('ovAsciiDigits("a٣b").length'), 3, 'positions stay');
  p.close();
});

test('models: found across case and dashes, units and ordinals are not models', () => {
  const p = checker();
  const cases = [
    ['型号 DZ47-63 C32', 'Model dz47 – 63 c32', [], ['型号 DZ47-63 C32']],
    ['型号 DZ47−63', 'Model DZ47-63', [], ['型号 DZ47−63']],
    ['NXB-63 和 NXB-63', 'NXB-40', ['型号“NXB-63”在译文里找不到或被改了'], []],
    ['250A 3P 的断路器', '250A 3P breaker', [], ['数字 250']],
    ['10kA', '10kA', [], []],
    ['第 1st 批', 'the 1st batch', [], []],
    ['0.95/pieza', '0,95/pieza', [], ['数字 0.95']],
  ];
  for (const [src, out, red, ok] of cases) {
    const r = p.check(src, out, 'ES');
    assert.deepEqual(texts(r.bad), red, src);
    assert.deepEqual(r.ok, ok, src);
  }
  p.close();
});

test('trade terms: a whole word in upper case in the source, any case in the translation', () => {
  const p = checker();
  const cases = [
    ['FOB 上海', 'Shanghai', ['贸易条款 FOB 在译文里找不到'], []],
    ['FOB 上海', 'fob Shanghai', [], ['FOB']],
    ['FOB 或 CIF，FOB 优先', 'FOB or CIF, FOB preferred', [], ['FOB CIF']],
    ['fob 上海', 'Shanghai', [], []],
    ['FOBS', 'x', [], []],
  ];
  for (const [src, out, red, ok] of cases) {
    const r = p.check(src, out, 'EN-US');
    assert.deepEqual(texts(r.bad), red, src);
    assert.deepEqual(r.ok, ok, src);
  }
  assert.equal(p.check('FOB 或 CIF，FOB 优先', '', 'EN-US').n, 2);
  p.close();
});

test('dates: short dates and the reader\'s order', () => {
  const p = checker();
  const cases = [
    ['11/05 发货', 'envío 11/05', 'ES', [], ['日期“11/05”：客户会读成 5月11日'], []],
    ['11/05 发货', 'envío el 5 de noviembre', 'ES', [], [], ['日期 11月5日']],
    ['11/05 发货', 'ship 11/05', 'EN-US', [], [], ['日期 11月5日']],
    ['11/05 发货', 'ship 12/05', 'EN-US', ['日期对不上：原文 11月5日，译文“12/05”是 12月5日'], [], []],
    ['11/05 发货', 'ship soon', 'EN-US', ['原文的日期 11月5日 在译文里找不到'], [], []],
    ['11/05 发货', 'ship soon', undefined, [], [], []],
    ['2026年12月3日交货', 'Lieferung am 3. Dezember 2026', 'DE', [], [], ['日期 12月3日']],
    ['2026-12-03 交货', 'delivery 2026-12-03', 'EN-US', [], [], ['日期 12月3日']],
    ['12月3日', '3/12/2026', 'FR', [], [], ['日期 12月3日']],
    ['12月3日和12月5日', 'Dec 3 and December 5th', 'EN-US', [], [], ['日期 12月3日、12月5日']],
    ['3월 5일', '5 mars', 'FR', [], [], ['日期 3月5日']],
  ];
  for (const [src, out, lang, red, orange, ok] of cases) {
    const r = p.check(src, out, lang);
    assert.deepEqual(texts(r.bad), red, `${src} → ${out}`);
    assert.deepEqual(texts(r.warn), orange, `${src} → ${out}`);
    assert.deepEqual(r.ok, ok, `${src} → ${out}`);
  }
  // 12/3/2026 read day first is 12 March; its other reading is the source date.
  assert.deepEqual(texts(p.check('12月3日', '12/3/2026', 'FR').warn), ['日期“12/3/2026”：客户会读成 3月12日']);
  p.close();
});

test('dates: month names of the target language, from the locale data', () => {
  const p = checker();
  const day = new Date(Date.UTC(2026, 11, 3));
  const langs = ['ES', 'FR', 'DE', 'IT', 'PT-BR', 'RU', 'TR', 'NL', 'PL', 'ID', 'UK', 'EN-GB'];
  for (const lang of langs) {
    const locale = lang.split('-')[0].toLowerCase();
    const written = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long', timeZone: 'UTC' }).format(day);
    const r = p.check('12月3日发货', 'X ' + written + ' Y', lang);
    assert.deepEqual(r.bad, [], `${lang}: ${written}`);
    assert.deepEqual(r.ok, ['日期 12月3日'], `${lang}: ${written}`);
    const wrong = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long', timeZone: 'UTC' }).format(new Date(Date.UTC(2026, 11, 4)));
    assert.equal(p.check('12月3日发货', 'X ' + wrong + ' Y', lang).bad[0].kind, 'date', `${lang}: ${wrong}`);
  }
  // An unknown language falls back to English names.
  assert.deepEqual(p.check('12月3日', 'December 3', 'XX').ok, ['日期 12月3日']);
  p.close();
});

test('dates: a month name after letters that change length in lower case keeps its place', () => {
  const p = checker();
  // "İ" lower-cases to two UTF-16 units; the dates and numbers after it must not shift.
  for (const greeting of ['İyi günler! İstanbul', 'Iyi günler! Istanbul']) {
    const r = p.check('11月5日发 30 台', greeting + ' deposundan 5 Kasım 30 adet', 'TR');
    assert.deepEqual(texts(r.bad), [], greeting);
    assert.deepEqual(r.ok, ['日期 11月5日', '数字 30'], greeting);
  }
  assert.deepEqual(p.check('12月3日', 'İİ 3 DECEMBER 2026', 'EN-GB').ok, ['日期 12月3日']);
  p.close();
});

test('month names: long, short and with-day forms, longest first', () => {
  const p = checker();
  const ru = p.json('ovMonthNames("ru")');
  const dec = ru.filter((x) => x.month === 12).map((x) => x.name);
  assert.ok(dec.includes('декабрь') && dec.includes('декабря') && dec.includes('дек'), dec.join(','));
  const lengths = ru.map((x) => x.name.length);
  assert.deepEqual(lengths, lengths.slice().sort((a, b) => b - a));
  assert.ok(p.json('ovMonthNames("en")').every((x) => /^\p{L}{3,}$/u.test(x.name)));
  assert.equal(p.eval('ovIntlLocale("PT-BR")'), 'pt');
  assert.equal(p.eval('ovIntlLocale("")'), 'en');
  assert.equal(p.eval('ovDateOrder("EN-US")'), 'md');
  assert.equal(p.eval('ovDateOrder("EN-GB")'), 'dm');
  assert.equal(p.eval('ovDateOrder("ZH-HANT")'), 'md');
  assert.equal(p.eval('ovDateOrder("")'), null);
  p.close();
});

test('sales facts: currency, deposit, units and unit prices', () => {
  const p = checker();
  const cases = [
    ['30% 定金，余款发货前付清', 'A 40% deposit, balance before shipment', ['预付比例从 30% 变成了 40%', '原文的“30”在译文里找不到']],
    ['定金：30%', 'deposit: 30%', []],
    ['预付 30%', '30% de anticipo', []],
    ['交期 15 天', 'lead time 15 weeks', ['单位对不上，原文 15 天，译文 15 weeks']],
    ['交期 15 天', 'lead time 15 days', []],
    ['3个月内', 'within 3 months', []],
    ['3个月内', 'within 3 units', ['单位对不上，原文 3 个月，译文 3 units']],
    ['单价 100 美元', 'unit price 100 EUR', ['币种从 USD 变成了 EUR']],
    ['单价 100 美元', 'unit price USD 100', []],
    ['100 美元或 700 人民币', '100 EUR or 700 CNY', []],
    ['NXB-63 单价 12 美元，DZ47-63 单价 8 美元', 'NXB-63 unit price USD 8, DZ47-63 USD 12',
      ['NXB-63 的单价从 12 变成了 8', 'DZ47-63 的单价从 8 变成了 12']],
    ['NXB-63 单价 15 美元', 'NXB-63 unit price USD 16', ['原文的“15”在译文里找不到']],
    ['NXB-63 单价 12 美元，15 美元（100 件以上）', 'NXB-63 USD 15, USD 12 (over 100 pcs)', []],
  ];
  for (const [src, out, red] of cases) {
    const r = p.check(src, out, 'EN-US');
    assert.deepEqual(texts(r.bad), red, `${src} → ${out}`);
  }
  // A sales finding withholds the ok text of numbers.
  const r = p.check('单价 100 美元，共 500 件', 'unit price 100 EUR, 500 pieces', 'EN-US');
  assert.deepEqual(r.ok, []);
  assert.deepEqual(texts(r.bad), ['币种从 USD 变成了 EUR']);
  p.close();
});

test('the order of findings and the item count', () => {
  const p = checker();
  const r = p.check('NXB-63 FOB 12月3日 单价 12 美元 30% 定金 共 500 台', 'CIF 4 December USD 12 EUR 40% deposit 50 units', 'EN-US');
  assert.deepEqual(r.bad.map((f) => f.kind), ['code', 'term', 'date', 'payment', 'num', 'num']);
  assert.equal(r.n, 1 + 1 + 1 + 3);
  p.close();
});

test('empty or missing texts find nothing', () => {
  const p = checker();
  for (const [src, out] of [['', ''], [null, undefined], ['价格 15 美元', '']]) {
    const r = p.check(src, out, 'EN-US');
    if (src) continue;
    assert.deepEqual(r, { bad: [], warn: [], ok: [], n: 0 });
  }
  assert.deepEqual(p.json('ovNumCheck()'), { bad: [], warn: [], ok: [], n: 0 });
  p.close();
});

test('messages and ok labels in English', () => {
  const p = checker('en');
  let r = p.check('11/05 发货 500 件；12/01 付款', 'envío 11/05 y 50 pcs, pago el 1 de diciembre', 'ES');
  assert.deepEqual(texts(r.warn), ['Date “11/05”: the customer will read it as May 11']);
  assert.deepEqual(texts(r.bad), ['Number mismatch: source “500” = 500, translation “50” = 50 (10× too small)']);
  assert.deepEqual(r.ok, ['Dates Dec 1']);
  r = p.check('DZ47-63 共 15 件和 16 件', 'DZ47-63: 15 and 16 pcs', 'EN-US');
  assert.deepEqual(r.ok, ['Models DZ47-63', 'Numbers 15, 16']);
  assert.equal(p.eval('ovMdText("2026-11-08")'), 'Nov 8');
  p.close();
});

test('ovMdText reads month and day as numbers', () => {
  const p = checker();
  assert.equal(p.eval('ovMdText("2000-03-07")'), '3月7日');
  assert.equal(p.eval('ovMdText("2026-11-08")'), '11月8日');
  p.eval('ovSetUiLang("en")');
  assert.equal(p.eval('ovMdText("2000-03-07")'), 'Mar 7');
  assert.equal(p.eval('ovMdText("2026-12-25")'), 'Dec 25');
  p.close();
});
