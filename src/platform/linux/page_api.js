// The page API that the shell puts into every page of its own scheme, at document start,
// as the global OV_T. The native side wraps this text as (function (label) { ... })(label).
// Everything reaches the native side through the view's own message handler, so the native
// side knows which window called; the label here only serves the page itself.
'use strict';
const post = window.webkit.messageHandlers.ov.postMessage.bind(window.webkit.messageHandlers.ov);

async function send(msg) {
  const answer = JSON.parse(await post(msg));
  if (!answer.ok) throw answer.error;
  return answer.value;
}

// ---- events: listeners of this page only; an event sent before a listener exists is lost.
// A listener gets { event, payload }.
const listeners = new Map();  // event name -> Map(id -> fn)
let nextListener = 1;

function listen(event, fn) {
  if (typeof fn !== 'function') return Promise.reject(new TypeError('listener must be a function'));
  const id = nextListener++;
  if (!listeners.has(event)) listeners.set(event, new Map());
  listeners.get(event).set(id, fn);
  return Promise.resolve(() => unlisten(event, id));
}

function unlisten(event, id) {
  const set = listeners.get(event);
  if (!set) return;
  if (typeof id === 'function') {
    for (const [key, fn] of set) if (fn === id) set.delete(key);
  } else {
    set.delete(id);
  }
}

function deliverEvent(event, payload) {
  const set = listeners.get(event);
  if (!set) return;
  for (const fn of Array.from(set.values())) {
    try { fn({ event, payload }); } catch (e) { console.error(e); }
  }
}

// ---- http
const requests = new Map();  // id -> request record
let nextRequest = 1;

function normalizeHeaders(h) {
  const out = [];
  if (!h) return out;
  if (typeof h.forEach === 'function' && !Array.isArray(h)) {
    h.forEach((v, k) => out.push([String(k), String(v)]));
  } else if (Array.isArray(h)) {
    for (const pair of h) out.push([String(pair[0]), String(pair[1])]);
  } else {
    for (const k of Object.keys(h)) out.push([k, String(h[k])]);
  }
  return out;
}

function bodyText(body) {
  if (body === undefined || body === null) return '';
  if (typeof body === 'string') return body;
  if (body instanceof URLSearchParams) return body.toString();
  return String(body);
}

function decodeChunk(b64) {
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

class ResponseHeaders {
  constructor(pairs) { this._pairs = pairs; }
  get(name) {
    const n = String(name).toLowerCase();
    const values = this._pairs.filter(p => p[0] === n).map(p => p[1]);
    return values.length ? values.join(', ') : null;
  }
  has(name) { return this.get(name) !== null; }
  forEach(fn) { for (const [k, v] of this._pairs) fn(v, k, this); }
  entries() { return this._pairs.map(p => [p[0], p[1]])[Symbol.iterator](); }
  [Symbol.iterator]() { return this.entries(); }
}

function cancelledError() { return new Error('Request cancelled'); }

function fetchVia(url, init) {
  init = init || {};
  const signal = init.signal;
  if (signal && signal.aborted) return Promise.reject(cancelledError());
  const id = nextRequest++;
  const rec = { id, done: false, controller: null, pendingChunks: [], finished: null };
  requests.set(id, rec);

  return new Promise((resolve, reject) => {
    rec.fail = (err) => {
      if (rec.done) return;
      rec.done = true;
      requests.delete(id);
      if (rec.controller) { try { rec.controller.error(err); } catch (e) { /* closed */ } }
      reject(err);
    };
    rec.onHead = (head) => {
      const stream = new ReadableStream({
        start(controller) {
          rec.controller = controller;
          for (const c of rec.pendingChunks) controller.enqueue(c);
          rec.pendingChunks = [];
          if (rec.finished !== null) finishStream(rec, rec.finished);
        },
        cancel() { abortRequest(rec); },
      });
      resolve(makeResponse(url, head, stream));
    };
    if (signal) {
      signal.addEventListener('abort', () => abortRequest(rec), { once: true });
    }
    send({
      k: 'fetch', id, url: String(url),
      method: String(init.method || 'GET').toUpperCase(),
      headers: normalizeHeaders(init.headers),
      body: bodyText(init.body),
    }).catch((err) => rec.fail(new TypeError(String(err))));
  });
}

function abortRequest(rec) {
  if (rec.done) return;
  send({ k: 'cancel', id: rec.id }).catch(() => {});
  rec.fail(cancelledError());
}

function finishStream(rec, error) {
  rec.done = true;
  requests.delete(rec.id);
  if (!rec.controller) return;
  if (error) rec.controller.error(new TypeError(error));
  else rec.controller.close();
}

function makeResponse(url, head, stream) {
  let used = false;
  async function readAll() {
    if (used) throw new TypeError('Body has already been consumed');
    used = true;
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
    }
    const all = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return new TextDecoder('utf-8').decode(all);
  }
  return {
    url: String(url),
    status: head.status,
    statusText: head.statusText || '',
    ok: head.status >= 200 && head.status < 300,
    headers: new ResponseHeaders(head.headers || []),
    body: stream,
    get bodyUsed() { return used; },
    text: readAll,
    json: async () => JSON.parse(await readAll()),
  };
}

function deliverHttp(msg) {
  const rec = requests.get(msg.id);
  if (!rec) return;
  if (msg.k === 'head') {
    rec.onHead(msg);
  } else if (msg.k === 'chunk') {
    const bytes = decodeChunk(msg.data);
    if (rec.controller) rec.controller.enqueue(bytes);
    else rec.pendingChunks.push(bytes);
  } else if (msg.k === 'done') {
    if (!rec.controller && rec.onHead && msg.error) { rec.fail(new TypeError(msg.error)); return; }
    if (rec.controller) finishStream(rec, msg.error || '');
    else rec.finished = msg.error || '';
  }
}

// ---- native -> page
function deliver(msg) {
  if (msg.k === 'event') deliverEvent(msg.event, msg.payload);
  else deliverHttp(msg);
}
Object.defineProperty(window, '__ovDeliver', { value: deliver, writable: false, configurable: false });

const currentWindow = Object.freeze({
  label,
  startDragging: () => send({ k: 'drag' }),
  setTitle: (title) => send({ k: 'title', title: String(title) }),
});

const api = Object.freeze({
  invoke: (cmd, args) => send({ k: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args }),
  event: Object.freeze({
    listen,
    unlisten,
    emit: (event, payload) => send({ k: 'emit', event: String(event), payload: payload === undefined ? null : payload }),
  }),
  http: Object.freeze({ fetch: fetchVia }),
  window: Object.freeze({ getCurrent: () => currentWindow }),
});
window.OV_T = api;
