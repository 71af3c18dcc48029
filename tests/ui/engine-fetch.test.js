'use strict';
// fetchJson: attempts, back-off, time-out against network failure, and what happens to an
// answer that is retried. In-memory answers, the page's fake clock.
const test = require('node:test');
const assert = require('node:assert/strict');
const { enginePage, outcome } = require('./engine-support/engine-page');
const { scriptedFetch, controlledStream } = require('./engine-support/scripted-fetch');

const URL_ = 'https://api.deepl.com/v2/translate';

function setup(...answers) {
  const times = [];
  let p = null;
  const timed = (a) => (req) => {
    times.push(p.clock.now);
    return typeof a === 'function' ? a(req) : a;
  };
  const f = scriptedFetch().on('/v2/translate', ...answers.map(timed));
  p = enginePage({ fetch: f.fetch });
  return { p, times, log: f.log };
}

function call(p, timeout = 20000) {
  return outcome(p.eval(`fetchJson(${JSON.stringify(URL_)}, { method: 'POST', body: '{}' }, deeplErr, ${timeout})`));
}

test('503 and 429 are tried again after waits of 1 s and 2 s', async () => {
  const cases = [
    { answers: [{ status: 503, body: '' }, { status: 503, body: '' }, { status: 503, body: 'busy' }],
      times: [0, 1000, 3000], error: ['DeepL 返回错误 503', 503] },
    { answers: [{ status: 429, body: '' }, { status: 429, body: '' }, { status: 200, body: { ok: 1 } }],
      times: [0, 1000, 3000], value: { ok: 1 } },
    { answers: [{ status: 503, body: '' }, { status: 200, body: { ok: 2 } }], times: [0, 1000], value: { ok: 2 } },
  ];
  for (const c of cases) {
    const label = c.answers.map((a) => a.status).join(' ');
    const { p, times } = setup(...c.answers);
    const start = p.clock.now;
    const pending = call(p);
    await p.clock.tick(0);
    assert.equal(times.length, 1, `${label}: the first attempt at once`);
    // Each attempt starts exactly when its wait is over, not a millisecond before.
    for (const at of c.times.slice(1)) {
      const before = times.length;
      await p.clock.tick(at - (p.clock.now - start) - 1);
      assert.equal(times.length, before, `${label}: not yet at ${at - 1} ms`);
      await p.clock.tick(1);
      assert.equal(times.length, before + 1, `${label}: tried again at ${at} ms`);
    }
    const r = await pending;
    assert.deepEqual(times.map((t) => t - start), c.times, label);
    if (c.error) {
      assert.equal(r.error.message, c.error[0], label);
      assert.equal(r.error.status, c.error[1], label);
    } else {
      assert.deepEqual(JSON.parse(JSON.stringify(r.value)), c.value, label);
    }
    assert.equal(p.clock.pending(), 0, `${label}: no timer left behind`);
    p.close();
  }
});

test('other failures are not retried and quote the body where the message does', async () => {
  const cases = [
    [{ status: 400, body: 'x'.repeat(200) }, 'DeepL 参数错误：' + 'x'.repeat(120), 400],
    [{ status: 403, body: '' }, 'DeepL API Key 无效', 403],
    [{ status: 456, body: '' }, '本月 DeepL 字符额度已用完', 456],
    [{ status: 413, body: '' }, '文本过长', 413],
    [{ status: 418, body: '' }, 'DeepL 返回错误 418', 418],
  ];
  for (const [answer, message, status] of cases) {
    const { p, times } = setup(answer);
    const r = await call(p);
    assert.equal(r.error.message, message);
    assert.equal(r.error.status, status);
    assert.equal(times.length, 1);
    p.close();
  }
});

test('a time-out fails at once with the time-out text; a network failure with the network text', async () => {
  let { p, times } = setup(() => new Promise(() => {}));
  let pending = call(p, 20000);
  await p.clock.tick(19999);
  let settled = false;
  pending.then(() => { settled = true; });
  await p.settle();
  assert.equal(settled, false);
  await p.clock.tick(1);
  let r = await pending;
  assert.equal(r.error.message, 'DeepL 响应超时');
  assert.equal(r.error.status, 0);
  await p.clock.tick(10000);
  assert.equal(times.length, 1, 'no retry after a time-out');
  p.close();

  ({ p, times } = setup(() => { throw new Error('connection refused'); }));
  r = await call(p);
  assert.equal(r.error.message, '网络错误，无法连接 DeepL');
  assert.equal(r.error.status, 0);
  assert.equal(times.length, 1);
  p.close();
});

test('the time-out also covers reading the answer; a body that is not JSON is no answer', async () => {
  const stalled = controlledStream();
  stalled.push('{"translations": [');
  let { p } = setup(() => stalled.response(200));
  const pending = call(p, 20000);
  await p.clock.tick(20000);
  let r = await pending;
  assert.equal(r.error.message, 'DeepL 响应超时');
  p.close();

  ({ p } = setup({ status: 200, body: '<html>proxy login</html>' }));
  r = await call(p);
  assert.equal(r.error.message, '网络错误，无法连接 DeepL');
  assert.equal(r.error.status, 0);
  p.close();
});

test('a retried answer has its body released before the wait', async () => {
  const first = controlledStream();
  first.push('{"message": "overloaded"');
  const { p } = setup(() => first.response(503), { status: 200, body: { ok: true } });
  const pending = call(p);
  await p.settle(20);
  assert.equal(first.cancelled, true, 'released while waiting to retry');
  await p.clock.tick(1000);
  assert.equal((await pending).ok, true);
  p.close();
});
