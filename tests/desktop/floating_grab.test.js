'use strict';
// The toolbar and the popup catch presses with a grab on their own windows, so the pointer
// itself still reaches them: the pages show their hover styles and the pointer its shape,
// a wheel turn over the popup scrolls it, while a press on them reaches neither the page
// nor the window manager and never moves the focus away from the application in use.
const test = require('node:test');
const assert = require('node:assert/strict');

const { startRoad, xdo, run, waitFor, focusedWindow, waitClipboard, fixturePath, DEADLINE } = require('./e2e-support/session');

const LINE = 'Hello world from the customer, please send the price list.';
const DOCUMENT = Array(14).fill(LINE).join('\n') + '\n';
const SELECTED = 'Hello world';

async function selectInPad(road, pad) {
  await road.drag(pad, 2, 120, 2 + SELECTED.length * 9);
  return road.waitShown('toolbar');
}

// The cursor shown now: XFixes' serial and name ("-" without one).
async function cursorNow() {
  const [serial, name] = (await run(fixturePath(), ['--cursor'])).split(' ');
  return { serial, name };
}

// Moves the pointer to (x, y) at a hand's pace, in a few steps with motion events.
async function moveTo(x, y) {
  const at = await run('xdotool', ['getmouselocation', '--shell']);
  const x0 = Number((at.match(/X=(-?\d+)/) || [])[1]);
  const y0 = Number((at.match(/Y=(-?\d+)/) || [])[1]);
  const steps = ['sleep', '0.03'];
  for (let i = 1; i <= 5; i++) {
    steps.push('mousemove', String(Math.round(x0 + ((x - x0) * i) / 5)), String(Math.round(y0 + ((y - y0) * i) / 5)), 'sleep', '0.03');
  }
  await xdo(...steps);
}

// The screen point of an element's centre in one of our windows.
async function centre(road, label, selector) {
  const w = await road.window(label);
  const r = await road.app.eval(label, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  return { x: Math.round(w.x + r.x), y: Math.round(w.y + r.y) };
}

// The windows on the screen now (mapped children of the root).
async function topWindows() {
  const out = await run('xdotool', ['search', '--maxdepth', '1', '--onlyvisible', '--name', '.*'], { allowFail: true });
  return new Set(out.split('\n').filter(Boolean));
}

test('over the toolbar the button under the pointer shows its hover style and the pointer its shape', async (t) => {
  const road = await startRoad(t, { profile: 'grab-hover' });
  const pad = await road.mousepad(DOCUMENT);
  const padWindow = await pad.window();
  const toolbar = await selectInPad(road, pad);
  const button = '#qzeb-bar button[data-act="translate"]';
  const style = () => road.app.eval('toolbar', `const b = document.querySelector(${JSON.stringify(button)});
    return { hover: b.matches(':hover'), background: getComputedStyle(b).backgroundColor };`);
  const before = await style();
  assert.equal(before.hover, false);
  const overText = await cursorNow();

  const p = await centre(road, 'toolbar', button);
  await moveTo(p.x, p.y);
  const hovered = await waitFor(async () => { const s = await style(); return s.hover ? s : null; },
    { timeout: DEADLINE, what: 'the button under the pointer to match :hover' });
  assert.notEqual(hovered.background, before.background, 'the hover style changes the button\'s background');
  const overButton = await waitFor(async () => { const c = await cursorNow(); return c.serial !== overText.serial ? c : null; },
    { timeout: DEADLINE, what: `a cursor other than mousepad's ${JSON.stringify(overText)} over the button` });
  assert.notEqual(overButton.name, 'xterm', 'not the text I-beam of the window below');

  // Off the toolbar again: the hover ends.
  await moveTo(toolbar.x + toolbar.w / 2, 790);
  await waitFor(async () => !(await style()).hover, { timeout: DEADLINE, what: 'the hover to end off the toolbar' });
  const offToolbar = await cursorNow();
  assert.notEqual(offToolbar.serial, overButton.serial, 'the button\'s cursor went with the pointer');
  assert.equal(await focusedWindow(), padWindow);
});

test('a wheel turn over a long popup scrolls it, and the focus stays in the application', async (t) => {
  const road = await startRoad(t, { profile: 'grab-wheel' });
  // A long text, selected whole with the keyboard and offered with the summon hotkey.
  const pad = await road.mousepad(Array(50).fill(LINE).join('\n') + '\n');
  const padWindow = await pad.activate();
  await xdo('key', '--clearmodifiers', 'ctrl+a');
  await pad.reachable((facts) => (facts.selection || []).join('').length > 2000, 'the whole text selected in mousepad');
  await xdo('mousemove', '--sync', 400, 150);
  await xdo('key', '--clearmodifiers', 'ctrl+alt+q');
  await road.waitShown('toolbar');
  await road.pressButton('toolbar', '翻译');
  await road.waitShown('popup');
  await road.popupText((text) => text.includes('[ZH-HANS]'), 'the stand-in translation');
  const body = () => road.app.eval('popup', `const b = document.querySelector('.ov-body');
    return { top: b.scrollTop, room: b.scrollHeight - b.clientHeight };`);
  await waitFor(async () => (await body()).room > 100, { timeout: DEADLINE, what: 'the popup body to overflow' });
  assert.equal((await body()).top, 0);

  const p = await centre(road, 'popup', '.ov-body');
  await moveTo(p.x, p.y);
  await waitFor(async () => (await road.app.grabs()).popup, { timeout: DEADLINE, what: 'the grab on the popup' });
  await xdo('click', '5', 'sleep', '0.1', 'click', '5', 'sleep', '0.1', 'click', '5');
  await waitFor(async () => (await body()).top > 0, { timeout: DEADLINE, what: 'the popup body to scroll' });
  assert.equal((await road.window('popup')).visible, true, 'the wheel turn over the popup did not close it');
  assert.equal(await focusedWindow(), padWindow, 'the popup did not take the focus');

  // While interactive the popup takes its own presses (the window manager manages it then);
  // back from that, the hook catches them again.
  await road.app.invoke('popup', 'popup_interactive', { on: true });
  await waitFor(async () => !(await road.app.grabs()).popup, { timeout: DEADLINE, what: 'the grab on the interactive popup released' });
  await waitFor(async () => (await road.window('popup')).focused, { timeout: DEADLINE, what: 'the interactive popup focused' });
  await road.app.invoke('popup', 'popup_interactive', { on: false });
  await waitFor(async () => (await road.app.grabs()).popup, { timeout: DEADLINE, what: 'the grab on the popup taken again' });
});

test('a press outside the cards reaches the application, also in a card\'s margin; a press on the toolbar reaches no window manager', async (t) => {
  const road = await startRoad(t, { profile: 'grab-outside' });
  const pad = await road.mousepad(DOCUMENT);
  const padWindow = await pad.window();
  await selectInPad(road, pad);
  await pad.reachable((facts) => (facts.selection || []).join('') === SELECTED, 'the selection in mousepad');

  // A right press on the toolbar's button: had the window manager seen it, it would open
  // its desktop menu, as the right press on the bare screen at the end does.
  const before = await topWindows();
  const p = await centre(road, 'toolbar', '#qzeb-bar button[data-act="copy"]');
  await moveTo(p.x, p.y);
  await waitFor(async () => (await road.app.grabs()).toolbar, { timeout: DEADLINE, what: 'the grab on the toolbar' });
  await xdo('click', '3');
  // Handled in order after it: a left press on the same button copies the selection.
  await xdo('click', '1');
  await waitClipboard(SELECTED, 'the selection copied by the toolbar');
  assert.equal(await focusedWindow(), padWindow, 'the press on the toolbar did not move the focus');
  const added = [...(await topWindows())].filter((w) => !before.has(w));
  assert.deepEqual(added, [], 'no window manager menu opened');
  await road.waitHidden('toolbar');

  // Once more, then a press in mousepad away from the toolbar: mousepad takes it (the
  // selection goes) and the toolbar hides.
  await selectInPad(road, pad);
  const g = await pad.window().then((w) => run('xwininfo', ['-id', w]));
  const padY = Number((g.match(/Absolute upper-left Y:\s*(-?\d+)/) || [])[1]);
  const padX = Number((g.match(/Absolute upper-left X:\s*(-?\d+)/) || [])[1]);
  await moveTo(padX + 300, padY + 200);
  await xdo('click', '1');
  await road.waitHidden('toolbar');
  await pad.reachable((facts) => (facts.selection || []).join('') === '', 'the selection cleared by the press in mousepad');
  assert.equal(await focusedWindow(), padWindow);

  // On this screen without compositing the toolbar is cut to its card: a press just above
  // the card, in the window's margin, lands in mousepad and counts as a press elsewhere.
  await selectInPad(road, pad);
  await pad.reachable((facts) => (facts.selection || []).join('') === SELECTED, 'the selection in mousepad again');
  const w = await road.window('toolbar');
  const card = await road.app.eval('toolbar', `const r = document.querySelector('.ov-frame').firstElementChild.getBoundingClientRect();
    return { x: r.left + r.width / 2, top: r.top };`);
  assert.ok(card.top >= 8, `the card ${JSON.stringify(card)} has a margin above it`);
  await waitFor(async () => (await road.app.grabs()).toolbar, { timeout: DEADLINE, what: 'the grab on the toolbar' });
  await moveTo(Math.round(w.x + card.x), Math.round(w.y + card.top - 6));
  await xdo('click', '1');
  await road.waitHidden('toolbar');
  await pad.reachable((facts) => (facts.selection || []).join('') === '', 'the selection cleared by the press in the margin');
  assert.equal(await focusedWindow(), padWindow);

  // The control: a right press on the bare screen does open the window manager's menu.
  await xdo('mousemove', '--sync', 1270, 790);
  await xdo('click', '3');
  await waitFor(async () => [...(await topWindows())].some((w) => !before.has(w)), { timeout: DEADLINE, what: 'the window manager\'s desktop menu' });
  await xdo('key', 'Escape');
});
