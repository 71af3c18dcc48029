/* Short month-and-day texts for the number check. */
'use strict';

var OV_MONTH_ABBR = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/* "YYYY-MM-DD" -> "Nov 8" with an English interface, else the localised "{m}月{d}日". */
function ovMdText(date) {
  var parts = String(date == null ? '' : date).split('-');
  var m = Number(parts[1]);
  var d = Number(parts[2]);
  if (OV_LANG === 'en' && m >= 1 && m <= 12) return OV_MONTH_ABBR[m - 1] + ' ' + d;
  return tr('{m}月{d}日', { m: m, d: d });
}
