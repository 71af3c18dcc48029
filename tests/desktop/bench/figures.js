'use strict';
// The figures of the floating windows, measured on the real program in the X session
// against the service stand-ins, printed as one table with each figure's ratio to its
// budget (prints, asserts nothing):
// - mouse release -> toolbar on screen over drags in mousepad, with the stages inside it
//   (stamps the program records itself in a testing build, and the toolbar page's own);
// - a press on "翻译" -> the translation painted in the popup, with a stand-in that answers
//   at once (the press as the mouse hook saw it, the paint stamped by the popup page);
// - the whole process tree's PSS and anonymous PSS at start, after each floating window was
//   shown once, and after the settings window was opened and closed;
// - the whole tree's CPU time while nothing happens.
//
// Full run:  scripts/x-session.sh node tests/desktop/bench/figures.js
// Smoke run: scripts/x-session.sh node tests/desktop/bench/figures.js --runs 3 --idle 5
// Options: --runs N (drags, 20), --idle S (seconds of idle, 60), --rest S (also measure the tree
// once the program has run S seconds: the web processes check their footprint every 300 s and
// give memory back then; 0, the default, skips it), --json (also print JSON).
// PSS falls when another WebKit program shares the libraries: the table counts them.
const test = require('node:test');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');

const { startRoad, xdo, geometry, sleep, waitFor } = require('../e2e-support/session');

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 && process.argv[i + 1] !== undefined ? Number(process.argv[i + 1]) : fallback;
}
const RUNS = option('runs', 20);
const IDLE_S = option('idle', 60);
const REST_S = option('rest', 0);
const PRINT_JSON = process.argv.includes('--json');

const BUDGET = {
  toolbar_median_ms: 160,
  toolbar_worst_ms: 220,
  translate_median_ms: 50,
  pss_mb: 170,
  anon_mb: 60,
  settings_growth_mb: 10,
  idle_cpu_pct: 0.1,
};

// A different line per run: a repeated text would come from the translation cache.
const LINES = 20;
const DOCUMENT = Array.from({ length: LINES }, (_, i) => `M${String(i).padStart(2, '0')} hello from the customer, please send the price list.`).join('\n') + '\n';

// ---- the process tree

function readProc(file) {
  try { return fs.readFileSync(file, 'utf8'); } catch { return null; }
}

// The fields after the command name: index n - 3 holds field n of proc(5).
function statFields(pid) {
  const s = readProc(`/proc/${pid}/stat`);
  if (!s) return null;
  return { comm: s.slice(s.indexOf('(') + 1, s.lastIndexOf(')')), f: s.slice(s.lastIndexOf(')') + 2).split(' ') };
}

function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const st = statFields(name);
    if (!st) continue;
    const ppid = Number(st.f[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = [];
  const walk = (pid) => { out.push(pid); for (const c of children.get(pid) || []) walk(c); };
  walk(root);
  return out;
}

function shortName(pid) {
  const st = statFields(pid);
  const comm = st ? st.comm : '?';
  if (/WebProces/i.test(comm)) return 'web';
  if (/NetworkPr/i.test(comm)) return 'network';
  if (/atspi/i.test(comm)) return 'atspi-helper';
  if (/orvanta/i.test(comm)) return 'program';
  return comm;
}

function memory(root) {
  const per = {};
  let pss = 0;
  let anon = 0;
  for (const pid of processTree(root)) {
    const r = readProc(`/proc/${pid}/smaps_rollup`);
    if (!r) continue;
    const kb = (key) => Number((r.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm')) || [])[1] || 0);
    const name = shortName(pid);
    per[name] = per[name] || { pss: 0, anon: 0, count: 0 };
    per[name].count++;
    per[name].pss += kb('Pss') / 1024;
    per[name].anon += kb('Pss_Anon') / 1024;
    pss += kb('Pss') / 1024;
    anon += kb('Pss_Anon') / 1024;
  }
  return { pss, anon, per };
}

// CPU of the tree: clock ticks from /proc/<pid>/stat (user + system of the whole process,
// ended threads included) and, finer, the scheduler's run time of each thread (a thread that
// ends within the window loses its share there, so both are shown).
function cpuSample(root) {
  let ticks = 0;
  const threads = new Map();  // tid -> { name, ns }
  for (const pid of processTree(root)) {
    const st = statFields(pid);
    if (!st) continue;
    ticks += Number(st.f[11]) + Number(st.f[12]);
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { /* gone */ }
    const name = shortName(pid);
    for (const tid of tasks) {
      const s = readProc(`/proc/${pid}/task/${tid}/schedstat`);
      const comm = (readProc(`/proc/${pid}/task/${tid}/comm`) || '?').trim();
      if (s) threads.set(tid, { name, comm, ns: Number(s.split(' ')[0]) });
    }
  }
  return { ticks, threads, at: process.hrtime.bigint() };
}

// Run time per process name between two samples, in ns, over the threads alive at the end.
function runTimeBetween(c0, c1) {
  const per = {};
  const threads = [];
  let total = 0;
  for (const [tid, { name, comm, ns }] of c1.threads) {
    const d = ns - (c0.threads.get(tid)?.ns || 0);
    per[name] = (per[name] || 0) + d;
    threads.push({ thread: `${name}/${comm}`, ns: d });
    total += d;
  }
  threads.sort((a, b) => b.ns - a.ns);
  return { per, total, threads };
}

function otherWebKitProcesses(tree) {
  const mine = new Set(tree);
  let n = 0;
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || mine.has(Number(name))) continue;
    const st = statFields(name);
    if (st && /WebKitWebProces|WebKitNetworkPr/.test(st.comm)) n++;
  }
  return n;
}

function loadAverage() {
  return (readProc('/proc/loadavg') || '').split(' ').slice(0, 3).join(' ');
}

const CLK_TCK = (() => {
  try { return Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100; } catch { return 100; }
})();

// ---- figures

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return { median: NaN, worst: NaN, best: NaN, n: 0 };
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { median, worst: sorted.at(-1), best: sorted[0], n: sorted.length };
}

// Stamps the toolbar and the popup page take themselves (wall clock, µs, as the program's):
// the toolbar when `toolbar:show` arrives and in the frame after it rendered; the popup when
// its card first shows the finished translation and in the frame after that.
const PAGE_PROBES = {
  toolbar: `
    const now = () => Math.round((performance.timeOrigin + performance.now()) * 1000);
    window.__benchStamps = {};
    await OV_T.event.listen('toolbar:show', () => {
      const m = window.__benchStamps;
      if (!m.show_received) m.show_received = now();
      requestAnimationFrame(() => { if (!m.rendered) m.rendered = now(); });
    });
    return true;`,
  popup: `
    const now = () => Math.round((performance.timeOrigin + performance.now()) * 1000);
    window.__benchStamps = {};
    const card = document.getElementById('ov-popup');
    new MutationObserver(() => {
      const m = window.__benchStamps;
      if (m.armed && !m.shown) {
        const text = card.innerText;
        if (text.includes('[ZH-HANS]') && !text.includes('翻译中')) {
          m.shown = now();
          requestAnimationFrame(() => { m.painted = now(); });
        }
      }
    }).observe(card, { subtree: true, childList: true, characterData: true });
    return true;`,
};

function stages(app, clear = false) {
  return app.control.request('stages', { clear });
}

test('floating window figures', { timeout: 30 * 60 * 1000 }, async (t) => {
  const loadAtStart = loadAverage();
  const road = await startRoad(t, { profile: 'bench-figures' });
  const { app } = road;
  const pid = app.pid;
  const startedAt = Date.now();
  const mem = {};
  const sample = async (label) => {
    // Let the web process finish what showing started before reading.
    await sleep(3000);
    mem[label] = memory(pid);
  };
  await sample('start');

  const pad = await road.mousepad(DOCUMENT);
  const g = await geometry(await pad.window());
  await app.eval('toolbar', PAGE_PROBES.toolbar);
  await app.eval('popup', PAGE_PROBES.popup);

  const drag = async (i, attempt = 1) => {
    const y = g.y + 61 + (i % LINES) * 18;
    await xdo('mousemove', g.x + 2, y);
    await sleep(60);
    await stages(app, true);
    await app.eval('toolbar', 'window.__benchStamps = {}; return true');
    // At a hand's pace (≈300 ms): the figure runs from the release, and a drag over within a
    // millisecond reads as a click when the program is starved (raw events carry no position).
    await xdo('mousedown', '1', ...Array(6).fill(['sleep', '0.05', 'mousemove_relative', '--', '16', '0']).flat(),
      'mouseup', '1');
    let s;
    try {
      s = await waitFor(async () => { const v = await stages(app); return v.toolbar_placed ? v : null; },
        { timeout: 8000, interval: 20, what: 'the toolbar to be placed' });
    } catch (e) {
      // On a loaded machine mousepad sometimes misses a drag; a round that shows nothing is
      // taken again rather than counted.
      if (attempt >= 3) throw e;
      const seen = Object.keys(await stages(app)).join(' ') || 'none';
      console.log(`# drag ${i}: no toolbar (stages seen: ${seen}); taking it again`);
      await xdo('mousemove', g.x + 500, g.y + 400, 'click', '1');
      await sleep(300);
      return drag(i, attempt + 1);
    }
    await road.waitShown('toolbar');
    const page = await app.eval('toolbar', 'return window.__benchStamps');
    return { ...s, ...page };
  };

  const translate = async () => {
    await app.eval('popup', 'window.__benchStamps = { armed: true }; return true');
    await stages(app, true);
    await road.pressButton('toolbar', '翻译');
    const page = await waitFor(() => app.eval('popup', 'const m = window.__benchStamps; return m.painted ? m : null'),
      { timeout: 15000, interval: 20, what: 'the translation painted' });
    const s = await stages(app);
    return { ...s, ...page };
  };

  const dismiss = async () => {
    await xdo('mousemove', g.x + 500, g.y + 400, 'click', '1');
    await waitFor(async () => !(await road.window('popup')).visible && !(await road.window('toolbar')).visible, { what: 'both windows hidden' });
  };

  // Each floating window shown once.
  const firstDrag = await drag(0);
  await sample('toolbar shown');
  const firstTranslate = await translate();
  await sample('popup shown');
  await dismiss();
  await xdo('key', '--clearmodifiers', 'ctrl+alt+p');
  await road.waitShown('phrases');
  await xdo('key', 'Escape');
  await road.waitHidden('phrases');
  await pad.activate();
  await sample('phrases shown');

  // The latency runs, with the tree's memory after each (what a round leaves behind).
  const rounds = [];
  const roundMemory = [];
  for (let i = 1; i <= RUNS; i++) {
    await sleep(150);
    const d = await drag(i);
    const tr = await translate();
    rounds.push({ d, tr });
    await dismiss();
    roundMemory.push(memory(pid));
  }
  if (!rounds.length) rounds.push({ d: firstDrag, tr: firstTranslate });

  // The settings window opened and closed, measured against the tree after the latency runs
  // too (the runs themselves leave garbage in the floating windows' web process).
  await sample('latency runs done');
  await app.trayMenu('settings');
  await waitFor(async () => (await app.window('settings'))?.visible, { what: 'the settings window' });
  await app.waitForPages(['settings']);
  await sleep(1000);
  await app.windowOp('settings', 'close');
  await waitFor(async () => { const w = await app.window('settings'); return !w || !w.visible; }, { what: 'the settings window to close' });
  await sample('settings opened and closed');

  // Idle: nothing shown, nothing touched.
  await sleep(2000);
  const idleLoad = loadAverage();
  const c0 = cpuSample(pid);
  await sleep(IDLE_S * 1000);
  const c1 = cpuSample(pid);
  const idleS = Number(c1.at - c0.at) / 1e9;
  const idleTicksPct = ((c1.ticks - c0.ticks) / CLK_TCK) / idleS * 100;
  const run = runTimeBetween(c0, c1);
  const idleSchedPct = (run.total / 1e9) / idleS * 100;
  const idlePer = Object.fromEntries(Object.entries(run.per).map(([n, v]) => [n, (v / 1e9) / idleS * 100]));
  if (REST_S > 0) {
    await sleep(Math.max(0, REST_S * 1000 - (Date.now() - startedAt)));
    mem[`at rest after ${REST_S} s`] = memory(pid);
  }

  // ---- the table
  const ms = (a, b) => (a && b ? (b - a) / 1000 : NaN);
  const col = (fn) => summary(rounds.map(fn).filter((v) => Number.isFinite(v)));
  const total = col((r) => ms(r.d.release, r.d.toolbar_placed));
  const stageRows = [
    ['release seen by the hook -> settle done', (r) => ms(r.d.release, r.d.settled)],
    ['    release seen -> watcher took the message', (r) => ms(r.d.release, r.d.selection_taken)],
    ['settle done -> selection captured', (r) => ms(r.d.settled, r.d.captured)],
    ['    settle done -> foreground window inspected', (r) => ms(r.d.settled, r.d.inspected)],
    ['    inspected -> accessibility probe answered', (r) => ms(r.d.inspected, r.d.captured)],
    ['selection captured -> toolbar:show emitted', (r) => ms(r.d.captured, r.d.toolbar_show)],
    ['toolbar:show emitted -> page received it', (r) => ms(r.d.toolbar_show, r.d.show_received)],
    ['page received it -> page rendered (frame)', (r) => ms(r.d.show_received, r.d.rendered)],
    ['page rendered -> toolbar_layout', (r) => ms(r.d.rendered, r.d.toolbar_layout)],
    ['toolbar_layout -> window moved on screen', (r) => ms(r.d.toolbar_layout, r.d.toolbar_placed)],
  ];
  const trans = col((r) => ms(r.tr.press, r.tr.painted));
  const transStages = [
    ['press seen by the hook -> popup placed', (r) => ms(r.tr.press, r.tr.popup_placed)],
    ['press seen by the hook -> result in the card', (r) => ms(r.tr.press, r.tr.shown)],
  ];
  const after3 = mem['phrases shown'];
  const afterSettings = mem['settings opened and closed'];
  const fmt = (v, digits = 1) => (Number.isFinite(v) ? v.toFixed(digits) : '-');
  const ratio = (v, b) => (Number.isFinite(v) ? (v / b).toFixed(2) : '-');
  const lines = [];
  const row = (name, value, budget, ratioText) => lines.push(`${name.padEnd(56)} ${String(value).padStart(16)} ${String(budget ?? '').padStart(7)} ${String(ratioText ?? '').padStart(6)}`);
  row('figure', 'value', 'budget', 'ratio');
  row('release -> toolbar on screen, median ms', fmt(total.median), BUDGET.toolbar_median_ms, ratio(total.median, BUDGET.toolbar_median_ms));
  row(`release -> toolbar on screen, worst of ${total.n} ms`, fmt(total.worst), BUDGET.toolbar_worst_ms, ratio(total.worst, BUDGET.toolbar_worst_ms));
  for (const [name, fn] of stageRows) { const s = col(fn); row(`  ${name} (median/worst)`, `${fmt(s.median)}/${fmt(s.worst)}`); }
  row('"翻译" press -> translation painted, median ms', fmt(trans.median), BUDGET.translate_median_ms, ratio(trans.median, BUDGET.translate_median_ms));
  row('"翻译" press -> translation painted, worst ms', fmt(trans.worst));
  for (const [name, fn] of transStages) { const s = col(fn); row(`  ${name} (median/worst)`, `${fmt(s.median)}/${fmt(s.worst)}`); }
  for (const [label, m] of Object.entries(mem)) {
    const budgeted = label === 'phrases shown';
    row(`PSS MB, ${label}${budgeted ? ' (all three shown)' : ''}`, fmt(m.pss), budgeted ? BUDGET.pss_mb : '', budgeted ? ratio(m.pss, BUDGET.pss_mb) : '');
    row('  anonymous PSS MB', fmt(m.anon), budgeted ? BUDGET.anon_mb : '', budgeted ? ratio(m.anon, BUDGET.anon_mb) : '');
    lines.push(`    ${Object.entries(m.per).map(([n, v]) => `${n}${v.count > 1 ? ` x${v.count}` : ''} ${v.pss.toFixed(0)}/${v.anon.toFixed(0)}`).join(', ')} (PSS/anonymous MB)`);
  }
  if (roundMemory.length) {
    const web = roundMemory.map((m) => m.per.web?.anon ?? NaN);
    const perRound = roundMemory.length > 1 ? (web.at(-1) - web[0]) / (roundMemory.length - 1) : NaN;
    row('floating windows\' web process anonymous MB, first/last round', `${fmt(web[0])}/${fmt(web.at(-1))}`);
    row('  growth per round MB (web process anonymous)', fmt(perRound, 2));
    lines.push(`    after each round: ${web.map((v) => v.toFixed(0)).join(' ')}`);
  }
  const grow = afterSettings.pss - after3.pss;
  const growAnon = afterSettings.anon - after3.anon;
  row('settings opened and closed: PSS growth MB', fmt(grow), BUDGET.settings_growth_mb, ratio(grow, BUDGET.settings_growth_mb));
  row('settings opened and closed: anonymous growth MB', fmt(growAnon), BUDGET.settings_growth_mb, ratio(growAnon, BUDGET.settings_growth_mb));
  const afterRuns = mem['latency runs done'];
  row('  of it the settings window alone: PSS / anonymous MB', `${fmt(afterSettings.pss - afterRuns.pss)} / ${fmt(afterSettings.anon - afterRuns.anon)}`);
  row(`idle CPU % of one core over ${idleS.toFixed(0)} s (stat ticks)`, fmt(idleTicksPct, 3), BUDGET.idle_cpu_pct, ratio(idleTicksPct, BUDGET.idle_cpu_pct));
  row('  idle CPU % (run time of the live threads)', fmt(idleSchedPct, 3), BUDGET.idle_cpu_pct, ratio(idleSchedPct, BUDGET.idle_cpu_pct));
  lines.push(`    ${Object.entries(idlePer).map(([n, v]) => `${n} ${v.toFixed(3)}`).join(', ')} (% of one core)`);
  lines.push(`    busiest threads: ${run.threads.slice(0, 8).map((x) => `${x.thread} ${((x.ns / 1e9) / idleS * 100).toFixed(3)}`).join(', ')}`);
  row('load average at start / at idle', `${loadAtStart} / ${idleLoad}`);
  row('other WebKit processes on the machine', otherWebKitProcesses(processTree(pid)));
  console.log(lines.join('\n'));
  if (PRINT_JSON) console.log(JSON.stringify({ rounds, mem, roundMemory, idle: { idleS, idleTicksPct, idleSchedPct, idlePer } }));
});
