'use strict';
// On a screen without a compositing manager (this session: Xvfb and openbox) a floating
// window is cut to its card: what lies just outside the card is the application below, not
// the black of a transparent margin that nobody composites.
const test = require('node:test');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { startRoad, run, waitFor } = require('./e2e-support/session');

// Blank lines around one line of text: the margins of the toolbar above it and of the popup
// below it lie over mousepad's empty, light text area.
// The text starts inside the window, so the toolbar centred on it and the popup below it lie
// over mousepad and not over the (black) bare screen.
const INDENT = 13;
const DOCUMENT = '\n'.repeat(12) + ' '.repeat(INDENT) + 'Hello world from the customer.\n' + '\n'.repeat(16);
const TEXT_ROW = 12;

// The pixels of a screen rectangle as rows of [r, g, b].
async function pixels(x, y, w, h) {
  const shot = path.join(os.tmpdir(), `ov-shape-${process.pid}.png`);
  await run('import', ['-window', 'root', shot]);
  const out = await new Promise((resolve, reject) => {
    execFile('convert', [shot, '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', 'txt:-'],
      { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, timeout: 20000 }, (err, stdout) => (err ? reject(err) : resolve(stdout)));
  });
  if (!process.env.OV_KEEP_SHOT) fs.rmSync(shot, { force: true });
  const grid = Array.from({ length: h }, () => Array(w));
  for (const line of out.split('\n')) {
    const m = line.match(/^(\d+),(\d+): \((\d+),(\d+),(\d+)/);
    if (m) grid[Number(m[2])][Number(m[1])] = [Number(m[3]), Number(m[4]), Number(m[5])];
  }
  return grid;
}

const isBlack = (p) => p[0] + p[1] + p[2] < 3 * 24;
const near = (p, q) => Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) <= 30;

// Where the card lies in the window (CSS px, scale 1 here) and its background colour.
async function cardOf(app, label) {
  return app.eval(label, `
    const card = document.querySelector('.ov-frame').firstElementChild;
    const r = card.getBoundingClientRect();
    const bg = getComputedStyle(card).backgroundColor.match(/\\d+(\\.\\d+)?/g).map(Number);
    return { x: r.left, y: r.top, w: r.width, h: r.height, radius: parseFloat(getComputedStyle(card).borderTopLeftRadius), bg };`);
}

// The card's rounded corners and the margin around it, just outside the card, show the
// application below; a point just inside the card shows the card. Waits for both, so a
// window that has not been painted yet is not taken for a cut one.
async function expectCutToCard(app, label) {
  const w = await app.window(label);
  const card = await cardOf(app, label);
  const left = Math.floor(card.x);
  const top = Math.floor(card.y);
  const right = Math.ceil(card.x + card.w) - 1;
  const bottom = Math.ceil(card.y + card.h) - 1;
  const midX = Math.round(card.x + card.w / 2);
  const midY = Math.round(card.y + card.h / 2);
  const outside = [
    [left + 1, top + 1], [right - 1, top + 1], [left + 1, bottom - 1], [right - 1, bottom - 1],  // rounded corners
    [midX, top - 3], [midX, bottom + 3], [left - 3, midY], [right + 3, midY],                  // the margin
  ];
  const inside = [Math.round(card.x + card.radius + 4), Math.round(card.y) + 2];
  let last = null;
  await waitFor(async () => {
    const grid = await pixels(w.x, w.y, w.w, w.h);
    const got = outside.map(([x, y]) => grid[y][x]);
    const cardPixel = grid[inside[1]][inside[0]];
    last = { outside: got, card: cardPixel, expectedCard: card.bg };
    return near(cardPixel, card.bg) && got.every((p) => !isBlack(p));
  }, { timeout: 10000, interval: 200, what: `the ${label} cut to its card` }).catch((e) => {
    throw new Error(`${e.message}; pixels ${JSON.stringify(last)}`);
  });
}

test('toolbar and popup show no black margin on a screen without compositing', async (t) => {
  const road = await startRoad(t, { profile: 'floating-shape' });
  const pad = await road.mousepad(DOCUMENT);
  // mousepad's rows are 18 px apart from 61 px below the window's top, as the road measures.
  // mousepad's monospace characters are 9 px wide.
  await road.drag(pad, 2 + INDENT * 9, 61 + TEXT_ROW * 18 - 6, 2 + (INDENT + 11) * 9);
  await road.waitShown('toolbar');
  await expectCutToCard(road.app, 'toolbar');
  await road.screenshot('toolbar-cut-to-card');

  await road.pressButton('toolbar', '翻译');
  await road.waitShown('popup');
  await road.popupText((text) => text.includes('[ZH-HANS]'), 'the stand-in translation');
  await expectCutToCard(road.app, 'popup');
  await road.screenshot('popup-cut-to-card');
});
