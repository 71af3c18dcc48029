'use strict';
// Fake timers for one page window: setTimeout, setInterval, requestAnimationFrame, their cancel
// functions, Date.now, performance.now and AbortSignal.timeout all follow a clock that only moves
// on tick().

function createFakeClock(window, options = {}) {
  let now = options.now != null ? options.now : Date.UTC(2026, 9, 21, 9, 30, 0);
  let seq = 0;
  const timers = new Map(); // id -> { at, fn, args, every }

  function add(fn, ms, args, every) {
    const id = ++seq;
    const delay = Math.max(0, Number(ms) || 0);
    timers.set(id, { at: now + delay, seq: id, fn, args, every: every ? Math.max(1, delay) : 0 });
    return id;
  }
  const clear = (id) => { timers.delete(id); };

  window.setTimeout = (fn, ms, ...args) => add(fn, ms, args, false);
  window.setInterval = (fn, ms, ...args) => add(fn, ms, args, true);
  window.clearTimeout = clear;
  window.clearInterval = clear;
  // Frames come every 16 ms of the fake clock.
  window.requestAnimationFrame = (fn) => add(() => fn(now), 16, [], false);
  window.cancelAnimationFrame = clear;

  const PageDate = window.Date;
  PageDate.now = () => now;
  if (window.performance) {
    const start = now;
    Object.defineProperty(window.performance, 'now', { value: () => now - start, configurable: true });
  }
  if (window.AbortSignal) {
    window.AbortSignal.timeout = (ms) => {
      const c = new window.AbortController();
      add(() => c.abort(new window.DOMException('The operation timed out.', 'TimeoutError')), ms, [], false);
      return c.signal;
    };
  }

  function next(limit) {
    let best = null;
    for (const t of timers.values()) {
      if (t.at > limit) continue;
      if (!best || t.at < best.at || (t.at === best.at && t.seq < best.seq)) best = t;
    }
    return best;
  }

  const flush = () => new Promise((r) => setImmediate(r));

  const clock = {
    get now() { return now; },
    pending: () => timers.size,
    // Moves the clock by ms, running every timer that falls due, in order, and letting the
    // promises each one starts settle before the next.
    async tick(ms) {
      const end = now + Math.max(0, ms);
      await flush();
      for (let t = next(end); t; t = next(end)) {
        now = t.at;
        if (t.every) t.at += t.every; else timers.delete(t.seq);
        t.fn(...t.args);
        await flush();
        await flush();
      }
      now = end;
      await flush();
    },
    // Runs every pending one-shot timer (not intervals), however far away.
    async runAll(limit = 1000) {
      for (let i = 0; i < limit; i++) {
        const t = Array.from(timers.values()).filter((x) => !x.every).sort((a, b) => a.at - b.at || a.seq - b.seq)[0];
        if (!t) return;
        await clock.tick(t.at - now);
      }
    },
  };
  return clock;
}

module.exports = { createFakeClock };
