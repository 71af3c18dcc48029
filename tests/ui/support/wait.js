'use strict';
// Waits for a state of the page, not for a time: `pred` is polled until it holds. The deadline
// only turns a state that never comes into a failure; it is generous so that a busy machine,
// where one poll may take a long while, never fails a test that would pass on a quiet one.

const DEADLINE_MS = 20000;

async function waitFor(pred, what, ms = DEADLINE_MS) {
  const end = Date.now() + ms;
  while (!pred()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 2));
  }
}

module.exports = { waitFor };
