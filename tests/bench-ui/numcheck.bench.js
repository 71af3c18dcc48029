'use strict';
// Speed of the number check on a long message and its translation (run by hand:
// node tests/bench-ui/numcheck.bench.js). The popup runs it synchronously on every
// translation it shows, so one call should stay far below a frame (16 ms).
const { loadScripts } = require('../ui/support/loader');

const page = loadScripts(['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/localtime.js', 'shared/numcheck.js']);
page.eval('ovSetUiLang("zh")');

const SRC_PART = '您好，DZ47-63 C32 单价 12.5 美元，共 1,500 件，FOB 宁波，30% 定金，交期 15 天，12月3日前发货，电话 +86 138 0013 8000。';
const OUT_PART = 'Hello, DZ47-63 C32 unit price USD 12.5, 1,500 pcs in total, FOB Ningbo, 30% deposit, lead time 15 days, shipping before December 3, phone +86 138 0013 8000. ';

function upTo(part, n) {
  let s = '';
  while (s.length + part.length <= n) s += part;
  return s;
}

const src = upTo(SRC_PART, 2000);
const out = upTo(OUT_PART, Math.round(2000 * OUT_PART.length / SRC_PART.length));
page.window.__args = [src, out];

function bench(label, code, minMs = 2000) {
  page.eval(code); // warm up, month names cached
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minMs) {
    page.eval(code);
    runs++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  }
  console.log(`${label}: ${(elapsed / runs).toFixed(3)} ms per call (${runs} calls)`);
}

console.log(`source ${src.length} characters, translation ${out.length} characters`);
bench('ovNumCheck, 2,000-character message (EN-US)', 'ovNumCheck(__args[0], __args[1], { lang: "EN-US" })');
bench('ovNumCheck, 2,000-character message (ES)', 'ovNumCheck(__args[0], __args[1], { lang: "ES" })');
const r = page.json('ovNumCheck(__args[0], __args[1], { lang: "EN-US" })');
console.log(`findings: ${r.bad.length} red, ${r.warn.length} orange, items checked ${r.n}`);
page.close();
