'use strict';
// How quickly the selection road answers the user, measured in the X session (prints the
// figures, asserts nothing):
// - from the mouse release that ends a drag selection in mousepad to the toolbar window
//   being shown (20 selections);
// - from a press on "翻译" to the translation shown in the popup, with a stand-in that
//   answers at once (20 presses).
// Run: scripts/x-session.sh node tests/desktop/bench/road_latency.js [runs]
// (figures.js measures the same road stage by stage, with memory and idle CPU.)
// (OV_BINARY names the program, build/testing/orvanta by default.)
const test = require('node:test');

const { startRoad, xdo, geometry, sleep, waitFor } = require('../e2e-support/session');

const RUNS = Number(process.argv[2]) || 20;
// A different line per run: a repeated text would come from the translation cache.
const DOCUMENT = Array.from({ length: 20 }, (_, i) => `M${String(i).padStart(2, '0')} hello from the customer, please send the price list.`).join('\n') + '\n';

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { runs: sorted.length, median_ms: +median.toFixed(1), worst_ms: +sorted.at(-1).toFixed(1), best_ms: +sorted[0].toFixed(1) };
}

// Polls as fast as the control channel answers; the figure is good to a few milliseconds.
async function until(fn, what) {
  return waitFor(fn, { timeout: 15000, interval: 2, what });
}

test('selection road latency', async (t) => {
  const road = await startRoad(t, { profile: 'bench-road' });
  const pad = await road.mousepad(DOCUMENT);
  const g = await geometry(await pad.window());
  const toToolbar = [];
  const toTranslation = [];

  for (let i = 0; i < RUNS; i++) {
    const y = g.y + 61 + (i % 20) * 18;
    await xdo('mousemove', g.x + 2, y);
    await xdo('mousedown', '1', ...Array(6).fill(['mousemove_relative', '--', '16', '0']).flat());
    await xdo('mouseup', '1');
    const released = performance.now();
    await until(async () => (await road.window('toolbar')).visible, 'the toolbar');
    toToolbar.push(performance.now() - released);

    const before = road.standins.requests('deepl-free', '/v2/translate').length;
    await road.pressButton('toolbar', '翻译');
    const pressed = performance.now();
    await until(async () => {
      if (road.standins.requests('deepl-free', '/v2/translate').length === before) return false;
      const text = await road.app.eval('popup', 'return document.getElementById("ov-popup").innerText');
      return text.includes('[ZH-HANS]') && !text.includes('翻译中');
    }, 'the translation');
    toTranslation.push(performance.now() - pressed);

    // A press in the text away from the popup hides both windows for the next round.
    await xdo('mousemove', g.x + 500, g.y + 400, 'click', '1');
    await until(async () => !(await road.window('popup')).visible && !(await road.window('toolbar')).visible, 'both windows hidden');
    await sleep(150);
  }

  console.log(JSON.stringify({
    release_to_toolbar_shown: summary(toToolbar),
    translate_press_to_translation_shown: summary(toTranslation),
  }, null, 2));
});
