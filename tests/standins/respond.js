'use strict';
// Writes one scripted answer. Timers are taken at load time, so a test that mocks the
// global timers does not freeze the stand-ins.
const realSetTimeout = setTimeout;

function wait(ms) {
  return new Promise((resolve) => realSetTimeout(resolve, ms));
}

function gone(res) {
  return res.destroyed || res.writableEnded || (res.socket && res.socket.destroyed);
}

/* A line of the event stream: { data } (an object is sent as JSON), { comment } (": ..."),
 * { raw } (written as it is), { wait: ms }, { keepAlive: ms, count } (count comment lines
 * ": keep-alive", one every ms), or { stall: true } (send nothing more, keep the connection
 * open until the client gives up). */
async function writeStream(res, items) {
  for (const item of items) {
    if (gone(res)) return;
    if (item.wait) await wait(item.wait);
    if (item.stall) return;
    if (item.keepAlive) {
      for (let i = 0; i < (item.count || 1) && !gone(res); i++) {
        await wait(item.keepAlive);
        if (!gone(res)) res.write(': keep-alive\n\n');
      }
    }
    if (gone(res)) return;
    if (item.raw != null) res.write(item.raw);
    if (item.comment != null) res.write(': ' + item.comment + '\n\n');
    if (item.data !== undefined) {
      res.write('data: ' + (typeof item.data === 'string' ? item.data : JSON.stringify(item.data)) + '\n\n');
    }
  }
  if (!gone(res)) res.end();
}

/* Answer spec: { status (200), headers, json | body, delayMs (before the headers),
 * hang (never answer), stream: [lines] (text/event-stream, see writeStream) }. */
async function respond(res, spec) {
  if (spec.delayMs) await wait(spec.delayMs);
  if (gone(res)) return;
  if (spec.hang) return;
  const status = spec.status || 200;
  const headers = Object.assign({}, spec.headers);
  if (spec.stream) {
    res.writeHead(status, Object.assign({ 'content-type': 'text/event-stream; charset=utf-8', 'cache-control': 'no-cache' }, headers));
    res.flushHeaders();
    await writeStream(res, spec.stream);
    return;
  }
  let body = '';
  if (spec.json !== undefined) {
    body = JSON.stringify(spec.json);
    if (!headers['content-type']) headers['content-type'] = 'application/json';
  } else if (spec.body != null) {
    body = String(spec.body);
    if (!headers['content-type']) headers['content-type'] = 'text/plain; charset=utf-8';
  }
  res.writeHead(status, headers);
  res.end(body);
}

module.exports = { respond, wait };
