'use strict';
// An in-memory HTTP for the fake OV_T: each request takes the next scripted answer of the
// first route whose pattern matches its URL, and is logged. Answers are records
// { status, headers, body } (body: text, JSON value, or a stream from controlledStream),
// or functions (req) -> record.

function scriptedFetch() {
  const routes = []; // { pattern, answers: [] , fallback }
  const log = [];
  function route(pattern) {
    let r = routes.find((x) => String(x.pattern) === String(pattern));
    if (!r) routes.push((r = { pattern, answers: [], fallback: null }));
    return r;
  }
  const api = {
    log,
    // Answers for requests whose URL contains `pattern` (a string) or matches it (a RegExp).
    on(pattern, ...answers) {
      route(pattern).answers.push(...answers.flat());
      return api;
    },
    // The answer for every further request of that route once its queue is empty.
    always(pattern, answer) {
      route(pattern).fallback = answer;
      return api;
    },
    fetch(url, init) {
      const body = init && typeof init.body === 'string' ? init.body : null;
      let json = null;
      try { json = body ? JSON.parse(body) : null; } catch (_) { /* not JSON */ }
      const headers = Object.assign({}, init && init.headers);
      const req = { url, method: (init && init.method) || 'GET', headers, authorization: headers.Authorization || '', body, json, signal: init && init.signal };
      log.push(req);
      const matches = (x) => (x.pattern instanceof RegExp ? x.pattern.test(url) : url.includes(x.pattern));
      const r = routes.find((x) => matches(x) && (x.answers.length || x.fallback));
      const answer = r && (r.answers.length ? r.answers.shift() : r.fallback);
      if (!answer) throw new Error('no answer scripted for ' + url);
      return typeof answer === 'function' ? answer(req) : answer;
    },
  };
  api.fetch = api.fetch.bind(api);
  return api;
}

/* A response body that the test feeds piece by piece: push(text or bytes), end(),
 * fail(). `response(status)` is the answer to script; `cancelled` tells whether the
 * reader released it. */
function controlledStream() {
  let ctl;
  const s = { cancelled: false };
  s.stream = new ReadableStream({
    start(c) { ctl = c; },
    cancel() { s.cancelled = true; },
  });
  s.push = (chunk) => ctl.enqueue(typeof chunk === 'string' ? new TextEncoder().encode(chunk) : chunk);
  s.end = () => ctl.close();
  s.fail = (err) => ctl.error(err || new Error('connection reset'));
  s.response = (status = 200, headers) => new Response(s.stream, { status, headers });
  return s;
}

/* Stream lines of a DeepSeek answer text: one data line per piece, a finish line, [DONE]. */
function sseLines(text, { finish = 'stop', piece = 10 } = {}) {
  const out = [];
  const line = (delta, fr) => 'data: ' + JSON.stringify({ choices: [{ index: 0, delta, finish_reason: fr }] }) + '\n\n';
  for (let i = 0; i < text.length; i += piece) out.push(line({ content: text.slice(i, i + piece) }, null));
  out.push(line({}, finish));
  out.push('data: [DONE]\n\n');
  return out;
}

function sseBody(text, opts) {
  return sseLines(text, opts).join('');
}

module.exports = { scriptedFetch, controlledStream, sseLines, sseBody };
