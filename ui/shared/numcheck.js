/* Number check: compares the user's text with its translation before it is sent and
 * reports facts that did not survive (models, trade terms, dates, numbers, currency,
 * deposit, units, unit prices). Pure and local: nothing is sent or stored. The rule is to
 * miss rather than to cry wolf, so only certain mismatches are reported. */
'use strict';

// ---------------------------------------------------------------------------
// Tables

// Zero of each decimal-digit block folded to ASCII.
var OV_DIGIT_ZEROS = [0x0660, 0x06f0, 0x07c0, 0x0966, 0x09e6, 0x0a66, 0x0ae6, 0x0b66, 0x0be6, 0x0c66, 0x0ce6,
  0x0d66, 0x0e50, 0x0ed0, 0x0f20, 0x1040, 0x17e0, 0x1810, 0xff10];
var OV_DIGIT_MARKS = { '\u066b': '.', '\uff0e': '.', '\u066c': ',', '\uff0c': ',' };

// Multiplier words after a number, tried row by row; `whole` rows must not run on into a letter.
var OV_MULT = [
  { value: 1e9, whole: true, words: ['mil millones', 'миллиард', 'миллиарда', 'миллиардов', 'млрд', 'billion', 'billions',
    'milliard', 'milliards', 'miliardi', 'miliardo', 'bilhões', 'bilhão', 'tỷ', 'miliar'] },
  { value: 1e6, whole: true, words: ['millones', 'millón', 'millionen', 'million', 'millions', 'milioni', 'milione', 'milhões',
    'milhão', 'mln', 'миллион', 'миллиона', 'миллионов', 'млн', 'مليون', 'ملايين', 'triệu', 'juta', '百万'] },
  { value: 1e8, whole: false, words: ['亿', '億', '억'] },
  { value: 1e4, whole: false, words: ['万', '萬', '만'] },
  { value: 1e5, whole: true, words: ['lakh', 'lakhs'] },
  { value: 1e7, whole: true, words: ['crore', 'crores'] },
  { value: 1e3, whole: false, words: ['千', '천'] },
  { value: 1e3, whole: true, words: ['thousand', 'thousands', 'tausend', 'mille', 'mila', 'mil', 'тыс', 'тысяч', 'тысяча',
    'тысячи', 'тыс.', 'bin', 'ribu', 'nghìn', 'ngàn', 'ألف', 'آلاف', 'k'] },
];
// Within a row the longest word is tried first (тыс. before тыс, millones before millón).
OV_MULT.forEach((row) => row.words.sort((a, b) => b.length - a.length));

var OV_UNIT_RE = /^\d+(?:\.\d+)?(?:A|KA|MA|V|KV|MV|W|KW|MW|VA|KVA|HZ|MM2|MM|CM|M|KG|G|T|P|PCS|PC|C|H|S|MIN|L|KWH|AH|MAH)$/i;
var OV_ORDINAL_RE = /^\d+(?:st|nd|rd|th|er|e|º|o)$/i;
var OV_INCOTERMS = ['EXW', 'FCA', 'FAS', 'FOB', 'CFR', 'CNF', 'CIF', 'CPT', 'CIP', 'DAP', 'DPU', 'DDP', 'DDU', 'DAT'];

// Sales units in class order; Latin words must end the word.
var OV_SALES_UNITS = [
  ['个工作日', '工作日', '天', '日', 'days', 'day', 'días', 'día', 'dias', 'dia', 'jours', 'jour', 'tagen', 'tage'],
  ['周', '星期', 'weeks', 'week', 'semanas', 'semana', 'semaines', 'semaine', 'wochen', 'woche'],
  ['个月', 'months', 'month', 'meses', 'mes', 'mois', 'monaten', 'monate'],
  ['纸箱', '箱', 'cartons', 'carton', 'ctns', 'ctn', 'boxes', 'box', 'cajas', 'caja', 'caixas', 'caixa'],
  ['件', '个', '只', '台', 'pieces', 'piece', 'pcs', 'pc', 'units', 'unit', 'unidades', 'unidade', 'piezas', 'pieza',
    'pièces', 'pièce'],
  ['套', 'sets', 'set', 'juegos', 'juego', 'conjuntos', 'conjunto'],
  ['公斤', '千克', 'kgs', 'kg', 'kilograms', 'kilogram', 'kilogramos', 'kilogramo'],
  ['克', 'grams', 'gram', 'gramos', 'gramo', 'g'],
  ['吨', 'tons', 'ton', 'tonnes', 'tonne', 'toneladas', 'tonelada'],
];

var OV_CURRENCY_CODES = ['USD', 'EUR', 'GBP', 'CNY', 'RMB', 'JPY', 'AUD', 'CAD', 'HKD', 'NZD', 'AED', 'SAR', 'INR', 'MXN',
  'BRL', 'RUB', 'CHF', 'SGD', 'TRY', 'KRW', 'VND'];
var OV_CURRENCY_SIGNS = [['美元', 'USD'], ['美金', 'USD'], ['人民币', 'CNY'], ['欧元', 'EUR'], ['€', 'EUR'], ['英镑', 'GBP'], ['£', 'GBP']];

var OV_DEPOSIT_WORDS = '预付款|预付金|预付|定金|订金|deposit|down payment|advance payment|anticipo|acompte';

// A letter that would make a Latin, Cyrillic, Greek or Arabic word run on. Han and Hangul
// letters do not count: 5百万美元 still reads 百万 as a word of its own.
var OV_WORD_LETTER = /^[\p{Script=Latin}\p{Script=Cyrillic}\p{Script=Greek}\p{Script=Arabic}]/u;
var OV_LATIN_WORD = /^[A-Za-zÀ-ÿ]/;
// A month name must not touch a letter of any script.
var OV_ANY_LETTER = /^\p{L}$/u;

// ---------------------------------------------------------------------------
// Text helpers

// Every character that ovAsciiDigits changes (all in the Basic Multilingual Plane).
var OV_FOLDED_RE = new RegExp('[' + OV_DIGIT_ZEROS.map((z) => '\\u' + z.toString(16).padStart(4, '0') + '-\\u' +
  (z + 9).toString(16).padStart(4, '0')).join('') + '\u066b\u066c\uff0c\uff0e]', 'g');

/* Digits of other scripts as ASCII, one character for one, so positions stay. */
function ovAsciiDigits(text) {
  return String(text == null ? '' : text).replace(OV_FOLDED_RE, (ch) => {
    if (OV_DIGIT_MARKS[ch]) return OV_DIGIT_MARKS[ch];
    const c = ch.charCodeAt(0);
    return String(c - OV_DIGIT_ZEROS.find((z) => c >= z && c <= z + 9));
  });
}

function ovBlank(text, start, end) {
  return text.slice(0, start) + ' '.repeat(end - start) + text.slice(end);
}

function ovBlankAll(text, spans) {
  let out = text;
  for (const s of spans) out = ovBlank(out, s.start, s.end);
  return out;
}

// Phone numbers (nine digits or more) and clock times are not checked. Times go first,
// so a date followed by a time is not taken for a phone number.
function ovBlankPhonesAndTimes(text) {
  let out = text.replace(/\b\d{1,2}:\d{2}(?::\d{2})?\b/g, (m) => ' '.repeat(m.length));
  out = out.replace(/\+?\d[\d\s\-()]{7,}\d/g, (m) => (m.replace(/\D/g, '').length >= 9 ? ' '.repeat(m.length) : m));
  return out;
}

/* A number with "," between groups of three digits and at most six decimals. */
function ovFmtNumZh(v) {
  const fixed = Math.abs(v).toFixed(6).replace(/\.?0+$/, '');
  const [int, frac] = fixed.split('.');
  return (v < 0 ? '-' : '') + int.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + (frac ? '.' + frac : '');
}

function ovMd(month, day) {
  const two = (n) => (n < 10 ? '0' : '') + n;
  return ovMdText('2000-' + two(month) + '-' + two(day));
}

// ---------------------------------------------------------------------------
// Models and trade terms

function ovNormCode(token) {
  return token.toUpperCase().replace(/[\u2010-\u2014\u2212]/g, '-');
}

function ovIsModel(token) {
  return /[A-Za-z]/.test(token) && /\d/.test(token) && !OV_UNIT_RE.test(token) && !OV_ORDINAL_RE.test(token) && token.length >= 3;
}

/* Letter-and-digit tokens that are models: { start, end, text, code }. */
function ovFindCodes(text) {
  const out = [];
  const re = /[A-Za-z0-9]+(?:[-.+\u2010-\u2014\u2212][A-Za-z0-9]+)*/g;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    if (ovIsModel(m[0])) out.push({ start: m.index, end: m.index + m[0].length, text: m[0], code: ovNormCode(m[0]) });
  }
  return out;
}

// The translation as models are searched in it: upper case, dashes as "-", no space around them.
function ovCodeHaystack(text) {
  return ovNormCode(text).replace(/\s*-\s*/g, '-');
}

function ovCodeIn(code, haystack) {
  return haystack.includes(code);
}

function ovDistinctCodes(codes) {
  const seen = new Map();
  for (const c of codes) if (!seen.has(c.code)) seen.set(c.code, c);
  return Array.from(seen.values());
}

function ovFindIncoterms(text) {
  const found = [];
  const re = new RegExp('\\b(' + OV_INCOTERMS.join('|') + ')\\b', 'g');
  for (let m = re.exec(text); m; m = re.exec(text)) if (!found.includes(m[1])) found.push(m[1]);
  return found;
}

// ---------------------------------------------------------------------------
// Dates

function ovDateOrder(lang) {
  if (!lang) return null;
  return /^(EN-US|ZH|JA|KO)/.test(String(lang).toUpperCase()) ? 'md' : 'dm';
}

function ovIntlLocale(lang) {
  const base = String(lang || '').split('-')[0].toLowerCase();
  try {
    if (base && Intl.DateTimeFormat.supportedLocalesOf([base]).length) return base;
  } catch (_) {
    /* not a valid language tag */
  }
  return 'en';
}

var ovMonthNameCache = {};

/* Long, abbreviated and with-day month names of a locale, lower-cased, longest first:
 * [{ name, month }]. */
function ovMonthNames(locale) {
  if (ovMonthNameCache[locale]) return ovMonthNameCache[locale];
  const names = new Map();
  const add = (raw, month) => {
    const name = String(raw).toLowerCase().replace(/\.$/, '');
    if (/\p{L}{3}/u.test(name) && !/\d/.test(name) && !names.has(name)) names.set(name, month);
  };
  const long = new Intl.DateTimeFormat(locale, { month: 'long', timeZone: 'UTC' });
  const short = new Intl.DateTimeFormat(locale, { month: 'short', timeZone: 'UTC' });
  const withDay = new Intl.DateTimeFormat(locale, { month: 'long', day: 'numeric', timeZone: 'UTC' });
  for (let m = 1; m <= 12; m++) {
    const d = new Date(Date.UTC(2001, m - 1, 15));
    add(long.format(d), m);
    add(short.format(d), m);
    const part = withDay.formatToParts(d).find((p) => p.type === 'month');
    if (part) add(part.value, m);
  }
  const list = Array.from(names, ([name, month]) => ({ name, month })).sort((a, b) => b.name.length - a.name.length);
  ovMonthNameCache[locale] = list;
  return list;
}

function ovValidMd(month, day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

function ovOverlaps(spans, start, end) {
  return spans.some((s) => start < s.end && end > s.start);
}

// Adds every match of `re` that `make` turns into a date and that overlaps no earlier date.
function ovCollectDates(text, re, list, make) {
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const d = make(m);
    if (d && !ovOverlaps(list, d.start, d.end)) list.push(d);
  }
}

function ovDate(m, month, day, extra) {
  if (!ovValidMd(month, day)) return null;
  return Object.assign({ start: m.index, end: m.index + m[0].length, text: m[0].trim(), month, day }, extra);
}

/* Dates of the user's text, in the order of the patterns. */
function ovFindSrcDates(text) {
  const list = [];
  ovCollectDates(text, /(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*[日号]?/g, list,
    (m) => ovDate(m, +m[2], +m[3], { year: +m[1] }));
  ovCollectDates(text, /(\d{1,2})\s*月\s*(\d{1,2})\s*[日号]?/g, list, (m) => ovDate(m, +m[1], +m[2]));
  ovCollectDates(text, /(\d{1,2})\s*월\s*(\d{1,2})\s*일/g, list, (m) => ovDate(m, +m[1], +m[2]));
  ovCollectDates(text, /(?<![\d/.,])(\d{1,2})\/(\d{1,2})(?![\d/])/g, list,
    (m) => ovDate(m, +m[1], +m[2], { numeric: true }));
  return list;
}

// A short date read in the reader's order, with the other reading as its alternative.
function ovShortDate(m, a, b, order, year) {
  const [month, day] = order === 'md' ? [a, b] : [b, a];
  const d = ovDate(m, month, day, { year: year || 0, kind: 'short' });
  if (d) d.alt = ovValidMd(day, month) ? { month: day, day: month } : null;
  return d;
}

/* Month names are searched in the text itself, case-insensitively: a lower-cased copy can be
 * longer than the text ("İ" becomes two units), which would move every position after it. */
function ovNameDates(text, locale, list) {
  for (const { name, month } of ovMonthNames(locale)) {
    const re = new RegExp(name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu');
    for (let m = re.exec(text); m; m = re.exec(text)) {
      const at = m.index;
      const end = at + m[0].length;
      re.lastIndex = at + 1;
      if (OV_ANY_LETTER.test(text.slice(at - 1, at)) || OV_ANY_LETTER.test(text.slice(end, end + 1))) continue;
      if (ovOverlaps(list, at, end)) continue;
      const d = ovNameDate(text, at, end, month);
      if (d && !ovOverlaps(list, d.start, d.end)) list.push(Object.assign(d, { text: text.slice(d.start, d.end) }));
    }
  }
}

// The day around a month name (before it within 12 characters, else after it within 8)
// and an optional year after that.
function ovNameDate(text, at, end, month) {
  const beforeStart = Math.max(0, at - 12);
  const before = text.slice(beforeStart, at);
  const pre = /(?:^|\D)(\d{1,2})(?:st|nd|rd|th|er|º|°|\.)?\s*(?:(?:de|of|du)\s+)?$/iu.exec(before);
  let start = at;
  let stop = end;
  let day = 0;
  const dayAt = pre ? beforeStart + pre.index + pre[0].indexOf(pre[1]) : -1;
  if (pre && !/\d/.test(text.charAt(dayAt - 1))) {
    day = +pre[1];
    start = dayAt;
  } else {
    const post = /^\.?\s*(\d{1,2})(?!\d)(?:st|nd|rd|th)?/iu.exec(text.slice(end, end + 8));
    if (post) {
      day = +post[1];
      stop = end + post[0].length;
    }
  }
  if (!ovValidMd(month, day)) return null;
  const yr = /^,?\s*(?:(?:de|del|год|года)\s+|г\.\s*)?(\d{4})(?!\d)/iu.exec(text.slice(stop, stop + 12));
  const year = yr ? +yr[1] : 0;
  if (yr) stop += yr[0].length;
  return { start, end: stop, month, day, year, kind: 'name' };
}

/* Dates of the translation, sorted by position. */
function ovFindOutDates(text, order, locale) {
  const list = [];
  ovCollectDates(text, /(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?!\d)/g, list,
    (m) => (+m[2] <= 12 ? ovDate(m, +m[2], +m[3], { year: +m[1], kind: 'iso' }) : null));
  ovCollectDates(text, /(\d{1,2})\s*月\s*(\d{1,2})\s*[日号]?/g, list, (m) => ovDate(m, +m[1], +m[2], { year: 0, kind: 'iso' }));
  ovCollectDates(text, /(\d{1,2})\s*월\s*(\d{1,2})\s*일/g, list, (m) => ovDate(m, +m[1], +m[2], { year: 0, kind: 'iso' }));
  if (order) {
    ovCollectDates(text, /(?<![\d/.,])(\d{1,2})[/.](\d{1,2})[/.](\d{4})(?!\d)/g, list,
      (m) => ovShortDate(m, +m[1], +m[2], order, +m[3]));
    ovCollectDates(text, /(?<![\d/.,])(\d{1,2})\/(\d{1,2})(?![\d/])/g, list, (m) => ovShortDate(m, +m[1], +m[2], order, 0));
  }
  ovNameDates(text, locale, list);
  return list.sort((a, b) => a.start - b.start);
}

function ovCompareDates(srcDates, outDates, order) {
  const bad = [];
  const warn = [];
  const ok = [];
  const used = new Set();
  const free = (pred) => outDates.find((d) => !used.has(d) && pred(d));
  for (const s of srcDates) {
    const same = free((d) => d.month === s.month && d.day === s.day);
    if (same) {
      used.add(same);
      ok.push(ovMd(s.month, s.day));
      continue;
    }
    const flipped = free((d) => d.kind === 'short' && d.alt && d.alt.month === s.month && d.alt.day === s.day);
    if (flipped) {
      used.add(flipped);
      warn.push({ kind: 'date', text: tr('日期“{b}”：{c}客户会读成 {x}', { b: flipped.text, c: '', x: ovMd(flipped.month, flipped.day) }) });
      continue;
    }
    const other = free(() => true);
    if (other) {
      used.add(other);
      bad.push({ kind: 'date', text: tr('日期对不上：原文 {a}，译文“{b}”是 {x}', { a: ovMd(s.month, s.day), b: other.text, x: ovMd(other.month, other.day) }) });
      continue;
    }
    if (!(s.numeric && !order)) bad.push({ kind: 'date', text: tr('原文的日期 {a} 在译文里找不到', { a: ovMd(s.month, s.day) }) });
  }
  return { bad, warn, ok };
}

// ---------------------------------------------------------------------------
// Numbers

var OV_NUMBER_RE = /\d{1,3}(?:[ \u00a0\u202f'.,]\d{3})+(?:[.,]\d+)?(?!\d)|\d+(?:[.,]\d+)?/g;

// The multiplier word at the start of `rest` (after at most one space): { value, length }.
function ovMultiplier(rest) {
  const gap = /^[ \u00a0]?/.exec(rest)[0].length;
  const tail = rest.slice(gap).toLowerCase();
  for (const row of OV_MULT) {
    for (const word of row.words) {
      if (!tail.startsWith(word)) continue;
      if (row.whole && OV_WORD_LETTER.test(tail.slice(word.length))) continue;
      let length = gap + word.length;
      if (row.value >= 1e6) {
        const de = /^\s+(?:de(?=\s)|d’|d')/i.exec(rest.slice(length));
        if (de) length += de[0].length;
      }
      return { value: row.value, length, wordEnd: gap + word.length };
    }
  }
  return null;
}

/* Numbers of a text: { start, end, text, digits, mult, values }. The source reads "." as
 * the decimal mark; the translation's mark is unknown, so both readings stay candidates. */
function ovFindNumbers(text, side) {
  const out = [];
  const re = new RegExp(OV_NUMBER_RE.source, 'g');
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const digits = m[0];
    // The longest multiplier word with its space and a swallowed "de" fits in 24 characters.
    const mult = ovMultiplier(text.slice(m.index + digits.length, m.index + digits.length + 24));
    const end = m.index + digits.length + (mult ? mult.wordEnd : 0);
    if (mult) re.lastIndex = m.index + digits.length + mult.length;
    const values = ovNumValues(digits, side, mult ? mult.value : 1);
    out.push({ start: m.index, end, text: text.slice(m.index, end), digits, mult: mult ? mult.value : 1, values });
  }
  return out;
}

function ovNumValues(text, side, mult) {
  const raw = ovNumReadings(text, side);
  const out = [];
  for (const r of raw) {
    const v = Math.round(r * (mult || 1) * 1e6) / 1e6;
    if (Number.isFinite(v) && !out.includes(v)) out.push(v);
  }
  return out;
}

function ovNumReadings(text, side) {
  if (/[\s\u00a0\u202f']/.test(text)) {
    const m = /^(\d+(?:[\s\u00a0\u202f']+\d+)*)(?:[.,](\d+))?$/.exec(text);
    if (!m) return [];
    return [Number(m[1].replace(/[\s\u00a0\u202f']/g, '') + (m[2] ? '.' + m[2] : ''))];
  }
  const dots = (text.match(/\./g) || []).length;
  const commas = (text.match(/,/g) || []).length;
  if (dots && commas) {
    const mark = text.lastIndexOf('.') > text.lastIndexOf(',') ? '.' : ',';
    const other = mark === '.' ? /,/g : /\./g;
    return [Number(text.replace(other, '').replace(mark, '.'))];
  }
  if (dots > 1 || commas > 1) return [Number(text.replace(/[.,]/g, ''))];
  if (!dots && !commas) return [Number(text)];
  const [int, frac] = text.split(/[.,]/);
  if (side === 'src') return [dots ? Number(int + '.' + frac) : Number(int + frac)];
  if (frac.length === 3 && int !== '0') return [Number(int + frac), Number(int + '.' + frac)];
  return [Number(int + '.' + frac)];
}

function ovShares(a, b) {
  return a.values.some((v) => b.values.includes(v));
}

function ovPowerOfTen(v, w) {
  if (!v || !w || v / w <= 0) return 0;
  const r = Math.log10(w / v);
  const k = Math.round(r);
  return k !== 0 && Math.abs(r - k) < 1e-9 ? k : 0;
}

function ovCompareNumbers(srcNums, outNums) {
  const used = new Set();
  const matched = [];
  const bad = [];
  for (const s of srcNums) {
    const same = outNums.find((o) => !used.has(o) && ovShares(s, o));
    if (same) {
      used.add(same);
      matched.push(s);
      continue;
    }
    if (!s.values.length) continue;
    const v = s.values[0];
    let hit = null;
    for (const o of outNums) {
      if (used.has(o)) continue;
      const w = o.values.find((x) => ovPowerOfTen(v, x));
      if (w !== undefined) {
        hit = { o, w, k: ovPowerOfTen(v, w) };
        break;
      }
    }
    if (hit) {
      used.add(hit.o);
      const n = ovFmtNumZh(Math.pow(10, Math.abs(hit.k)));
      const x = hit.k > 0 ? tr('多了 {n} 倍', { n }) : tr('少了 {n} 倍', { n });
      bad.push({ kind: 'num', text: tr('数字对不上：原文“{a}”= {av}，译文“{b}”= {bv}（{x}）', { a: s.text, av: ovFmtNumZh(v), b: hit.o.text, bv: ovFmtNumZh(hit.w), x }) });
    } else if (v > 12 || s.mult !== 1 || !Number.isInteger(v)) {
      bad.push({ kind: 'num', text: tr('原文的“{a}”在译文里找不到', { a: s.text }) });
    }
  }
  return { bad, matched };
}

function ovNumbersOk(matched) {
  const shown = matched.map((s) => s.values[0]).filter((v) => v > 12 || !Number.isInteger(v));
  if (!shown.length) return null;
  const list = shown.slice(0, 6).map(ovFmtNumZh).join(tr('、')) + (shown.length > 6 ? '…' : '');
  return tr('数字 {x}', { x: list });
}

// ---------------------------------------------------------------------------
// Sales facts: currency, deposit, sales units, unit prices

function ovCurrency(text) {
  const found = new Set();
  const re = new RegExp('\\b(' + OV_CURRENCY_CODES.join('|') + ')\\b', 'gi');
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const code = m[1].toUpperCase();
    found.add(code === 'RMB' ? 'CNY' : code);
  }
  for (const [sign, code] of OV_CURRENCY_SIGNS) if (text.includes(sign)) found.add(code);
  return found.size === 1 ? Array.from(found)[0] : null;
}

function ovSalesUnit(after) {
  const lower = after.toLowerCase();
  for (let cls = 0; cls < OV_SALES_UNITS.length; cls++) {
    for (const word of OV_SALES_UNITS[cls]) {
      if (!lower.startsWith(word)) continue;
      const next = after.slice(word.length);
      if (OV_LATIN_WORD.test(word) && OV_WORD_LETTER.test(next)) continue;
      if (word === '个' && /^(?:月|工作日)/.test(next)) continue;
      return { cls, word: after.slice(0, word.length) };
    }
  }
  return null;
}

var OV_DEPOSIT_BEFORE = new RegExp('(?:' + OV_DEPOSIT_WORDS + ')\\s*[:：]?\\s*$', 'i');
var OV_DEPOSIT_AFTER = new RegExp('^\\s*(?:的\\s*(?:定金|预付|订金)|(?:定金|预付|订金)|(?:de |as a |as )?\\s*(?:' + OV_DEPOSIT_WORDS + '))', 'i');
var OV_PRICE_BEFORE = /(?:单价|价格|(?<![A-Za-z])(?:price|USD|EUR|CNY|RMB|GBP)|[$€£¥])\s*[:：]?\s*$/i;
var OV_PRICE_AFTER = /^(?:美元|美金|元|欧元|(?:USD|EUR|each)(?![A-Za-z]))/i;

function ovIsDeposit(before, after) {
  if (!/^[%％]/.test(after)) return false;
  return OV_DEPOSIT_BEFORE.test(before) || OV_DEPOSIT_AFTER.test(after.slice(1));
}

function ovSalesFacts(text, numbers, codes) {
  const facts = { currency: ovCurrency(text), deposits: [], units: [], prices: new Map() };
  const priced = new Map(); // code -> prices
  for (const num of numbers) {
    const before = text.slice(Math.max(0, num.start - 32), num.start);
    const after = text.slice(num.end, num.end + 32).replace(/^\s+/, '');
    const unit = ovSalesUnit(after);
    if (unit) facts.units.push({ num, cls: unit.cls, label: num.text + ' ' + unit.word });
    if (ovIsDeposit(before, after)) facts.deposits.push(num);
    const owner = codes.filter((c) => c.start < num.start && num.start - c.start <= 100).pop();
    if (owner && (OV_PRICE_BEFORE.test(before) || OV_PRICE_AFTER.test(after))) {
      if (!priced.has(owner.code)) priced.set(owner.code, []);
      priced.get(owner.code).push(num);
    }
  }
  for (const [code, list] of priced) if (list.length === 1) facts.prices.set(code, list[0]);
  return facts;
}

function ovCompareSales(src, out) {
  const bad = [];
  if (src.currency && out.currency && src.currency !== out.currency) {
    bad.push({ kind: 'currency', text: tr('币种从 {a} 变成了 {b}', { a: src.currency, b: out.currency }) });
  }
  if (src.deposits.length === 1 && out.deposits.length === 1 && !ovShares(src.deposits[0], out.deposits[0])) {
    bad.push({ kind: 'payment', text: tr('预付比例从 {a}% 变成了 {b}%', { a: src.deposits[0].digits, b: out.deposits[0].digits }) });
  }
  for (const u of src.units) {
    const peers = out.units.filter((o) => ovShares(u.num, o.num));
    const twins = src.units.filter((o) => ovShares(u.num, o.num));
    if (peers.length === 1 && twins.length === 1 && peers[0].cls !== u.cls) {
      bad.push({ kind: 'unit', text: tr('单位对不上，原文 {a}，译文 {b}', { a: u.label, b: peers[0].label }) });
    }
  }
  const srcPrices = Array.from(src.prices.values());
  for (const [code, sp] of src.prices) {
    const op = out.prices.get(code);
    if (op && !ovShares(sp, op) && srcPrices.some((p) => ovShares(p, op))) {
      bad.push({ kind: 'price', text: tr('{code} 的单价从 {a} 变成了 {b}', { code, a: sp.text, b: op.text }) });
    }
  }
  return bad;
}

// ---------------------------------------------------------------------------
// The check

function ovNumCheck(src, out, options) {
  const lang = options && options.lang;
  const S0 = ovAsciiDigits(src);
  const O0 = ovAsciiDigits(out);
  let S = ovBlankPhonesAndTimes(S0);
  let O = ovBlankPhonesAndTimes(O0);
  const order = ovDateOrder(lang);
  const locale = ovIntlLocale(lang);
  const bad = [];
  const warn = [];
  const ok = [];

  // Models
  const srcCodes = ovFindCodes(S);
  const models = ovDistinctCodes(srcCodes);
  const haystack = ovCodeHaystack(O0);
  const found = [];
  for (const c of models) {
    if (ovCodeIn(c.code, haystack)) found.push(c.text);
    else bad.push({ kind: 'code', text: tr('型号“{a}”在译文里找不到或被改了', { a: c.text }) });
  }
  if (found.length) ok.push(tr('型号 {x}', { x: found.join(' ') }));
  S = ovBlankAll(S, srcCodes);
  O = ovBlankAll(O, ovFindCodes(O));

  // Trade terms
  const terms = ovFindIncoterms(S);
  const upperOut = O0.toUpperCase();
  const termsFound = [];
  for (const t of terms) {
    if (new RegExp('\\b' + t + '\\b').test(upperOut)) termsFound.push(t);
    else bad.push({ kind: 'term', text: tr('贸易条款 {a} 在译文里找不到', { a: t }) });
  }
  if (termsFound.length) ok.push(termsFound.join(' '));

  // Dates
  const srcDates = ovFindSrcDates(S);
  const outDates = ovFindOutDates(O, order, locale);
  const dates = ovCompareDates(srcDates, outDates, order);
  bad.push(...dates.bad);
  warn.push(...dates.warn);
  if (dates.ok.length) ok.push(tr('日期 {x}', { x: dates.ok.join(tr('、')) }));
  S = ovBlankAll(S, srcDates);
  O = ovBlankAll(O, outDates);

  // Numbers, and the sales facts around them
  const srcNums = ovFindNumbers(S, 'src');
  const outNums = ovFindNumbers(O, 'out');
  const sales = ovCompareSales(ovSalesFacts(S0, srcNums, srcCodes), ovSalesFacts(O0, outNums, ovFindCodes(O0)));
  bad.push(...sales);
  const nums = ovCompareNumbers(srcNums, outNums);
  bad.push(...nums.bad);
  const numsOk = sales.length ? null : ovNumbersOk(nums.matched);
  if (numsOk) ok.push(numsOk);

  return { bad, warn, ok, n: models.length + terms.length + srcDates.length + srcNums.length };
}
