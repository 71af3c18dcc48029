'use strict';
// A stand-in for the page API that the shell injects into every page (OV_T), for page tests.
// It records every call, answers the store commands from an in-memory store, lets a test script
// the answers of the other commands, delivers events, and serves HTTP either from a scripted
// function or over the network (HTTPS with an extra CA, for the loopback service stand-ins).

const https = require('node:https');
const http = require('node:http');
const { Readable } = require('node:stream');

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

// Keys in ascending order at every depth, as the native store keeps them.
function sorted(v) {
  if (Array.isArray(v)) return v.map(sorted);
  if (v && typeof v === 'object') {
    const out = {};
    for (const k of Object.keys(v).sort()) out[k] = sorted(v[k]);
    return out;
  }
  return v;
}

function ordinaryError(message) {
  return new Error(message);
}

// Turns what a scripted fetch returned into a Response. Accepts a Response, or a plain record
// { status, headers, body } where body is text, a Uint8Array, an async iterable of chunks
// (text or bytes) or any other value (sent as JSON).
function toResponse(r) {
  if (r instanceof Response) return r;
  const rec = r || {};
  const status = rec.status == null ? 200 : rec.status;
  const headers = new Headers(rec.headers || {});
  let body = rec.body;
  if (body == null) body = null;
  else if (typeof body === 'string' || body instanceof Uint8Array) { /* as is */ }
  else if (typeof body[Symbol.asyncIterator] === 'function') {
    const it = body;
    body = Readable.toWeb(Readable.from((async function* () {
      for await (const chunk of it) yield typeof chunk === 'string' ? Buffer.from(chunk) : chunk;
    })()));
  } else {
    body = JSON.stringify(body);
    if (!headers.has('content-type')) headers.set('content-type', 'application/json');
  }
  return new Response(body, { status, headers });
}

// A Response-like object whose body reading fails with an ordinary error once `signal` aborts,
// as the shell's own response does (the bridge turns that into the signal's reason).
function shellResponse(res, signal) {
  const guard = (p) => {
    if (!signal) return p;
    return new Promise((resolve, reject) => {
      if (signal.aborted) { p.catch(() => {}); reject(ordinaryError('request cancelled')); return; }
      const onAbort = () => reject(ordinaryError('request cancelled'));
      signal.addEventListener('abort', onAbort, { once: true });
      p.then((v) => { signal.removeEventListener('abort', onAbort); resolve(v); },
        (e) => { signal.removeEventListener('abort', onAbort); reject(ordinaryError(String(e && e.message || e))); });
    });
  };
  return {
    status: res.status,
    statusText: res.statusText,
    ok: res.ok,
    url: res.url,
    headers: res.headers,
    body: res.body,
    json: () => guard(res.json()),
    text: () => guard(res.text()),
    arrayBuffer: () => guard(res.arrayBuffer()),
  };
}

// A real request over HTTP(S); `ca` (PEM) is trusted in addition to the system store.
function networkFetch(url, init, ca) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const lib = u.protocol === 'https:' ? https : http;
    const abort = new AbortController();
    const signal = init.signal;
    if (signal) {
      if (signal.aborted) { reject(ordinaryError('request cancelled')); return; }
      signal.addEventListener('abort', () => abort.abort(), { once: true });
    }
    const headers = {};
    new Headers(init.headers || {}).forEach((v, k) => { headers[k] = v; });
    // Like the shell's client: a body always goes with its length (node would send none for DELETE).
    const payload = init.body == null ? null : typeof init.body === 'string' ? Buffer.from(init.body) : Buffer.from(init.body);
    if (payload) headers['content-length'] = String(payload.length);
    const req = lib.request(u, {
      method: init.method || 'GET',
      headers,
      ca: ca ? [...require('node:tls').rootCertificates, ca] : undefined,
      signal: abort.signal,
    }, (res) => {
      const resHeaders = new Headers();
      for (const [k, v] of Object.entries(res.headers)) {
        if (Array.isArray(v)) v.forEach((x) => resHeaders.append(k, x)); else if (v != null) resHeaders.set(k, v);
      }
      const status = res.statusCode;
      const noBody = status === 204 || status === 304 || (init.method || 'GET').toUpperCase() === 'HEAD';
      const body = noBody ? null : Readable.toWeb(res);
      resolve(new Response(body, { status, statusText: res.statusMessage, headers: resHeaders }));
    });
    req.on('error', (e) => reject(ordinaryError(abort.signal.aborted ? 'request cancelled' : e.message)));
    if (payload) req.write(payload);
    req.end();
  });
}

/**
 * createFakeOT(options)
 *   store:    initial settings (plain object), default {}
 *   invoke:   { cmd: answer } where answer is a value, or a function (args, call) returning a
 *             value or a promise; a thrown value (or rejected promise) rejects the page's call
 *   fetch:    function (url, init) -> Response | { status, headers, body } | promise of one;
 *             used for every OV_T.http.fetch
 *   network:  { ca } to send OV_T.http.fetch over the network instead (loopback stand-ins)
 *   label:    the current window's label, default "popup"
 *   toPage:   turns a JSON value into one of the page's realm (the loader passes it), so that
 *             answers and payloads look to the page as the shell's would
 */
function createFakeOT(options = {}) {
  const toPage = options.toPage || clone;
  const answers = Object.assign({}, options.invoke || {});
  const listeners = new Map(); // event -> Set of handlers
  const ot = {
    store: clone(options.store || {}),
    calls: [],        // { cmd, args } of every invoke, in order
    emitted: [],      // { event, payload } of every page-side emit
    requests: [],     // { url, init } of every HTTP fetch
    windowCalls: [],  // { op, args } of startDragging / setTitle
    label: options.label || 'popup',
  };

  ot.answer = (cmd, answer) => { answers[cmd] = answer; };
  ot.callsOf = (cmd) => ot.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

  // Delivers an event to the page's listeners, as native code (or another window) would.
  ot.emit = (event, payload) => {
    for (const h of Array.from(listeners.get(event) || [])) h(toPage({ event, payload }));
  };
  ot.listenerCount = (event) => (listeners.get(event) || new Set()).size;

  const storeCommands = {
    store_get(args) {
      if (!args || !('defaults' in args)) throw 'invalid args `defaults` for command `store_get`: missing';
      const d = args.defaults;
      if (d === null) return sorted(clone(ot.store));
      const out = {};
      if (d && typeof d === 'object' && !Array.isArray(d)) {
        for (const k of Object.keys(d)) out[k] = k in ot.store ? clone(ot.store[k]) : clone(d[k]);
      }
      return sorted(out);
    },
    store_set(args) {
      const p = args && args.patch;
      if (!p || typeof p !== 'object' || Array.isArray(p)) throw 'invalid args `patch` for command `store_set`';
      const keys = Object.keys(p);
      for (const k of keys) ot.store[k] = sorted(clone(p[k]));
      ot.emit('store:changed', keys);
      return null;
    },
    store_remove(args) {
      const keys = args && args.keys;
      if (!Array.isArray(keys) || keys.some((k) => typeof k !== 'string')) {
        throw 'invalid args `keys` for command `store_remove`';
      }
      for (const k of keys) delete ot.store[k];
      ot.emit('store:changed', keys);
      return null;
    },
  };

  ot.api = {
    invoke(cmd, args) {
      const call = { cmd, args: clone(args) };
      ot.calls.push(call);
      return new Promise((resolve, reject) => {
        const a = Object.prototype.hasOwnProperty.call(answers, cmd) ? answers[cmd] : storeCommands[cmd];
        if (a === undefined) { reject(`command ${cmd} not found`); return; }
        try {
          const v = typeof a === 'function' ? a(call.args, call) : a;
          Promise.resolve(v).then((x) => resolve(toPage(x)), reject);
        } catch (e) {
          reject(e);
        }
      });
    },
    event: {
      listen(event, handler) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(handler);
        return Promise.resolve(() => { listeners.get(event).delete(handler); });
      },
      unlisten(event, handler) {
        if (listeners.has(event)) listeners.get(event).delete(handler);
        return Promise.resolve();
      },
      emit(event, payload) {
        ot.emitted.push({ event, payload: clone(payload) });
        ot.emit(event, payload);
        return Promise.resolve();
      },
    },
    http: {
      fetch(url, init = {}) {
        const rec = { url: String(url), init: Object.assign({}, init) };
        ot.requests.push(rec);
        const signal = init.signal;
        let p;
        if (options.network) p = networkFetch(String(url), init, options.network.ca);
        else if (options.fetch) p = Promise.resolve().then(() => options.fetch(String(url), init)).then(toResponse);
        else p = Promise.reject(ordinaryError(`no HTTP answer scripted for ${url}`));
        return new Promise((resolve, reject) => {
          let settled = false;
          const onAbort = () => { if (!settled) { settled = true; reject(ordinaryError('request cancelled')); } };
          if (signal) {
            if (signal.aborted) { onAbort(); p.catch(() => {}); return; }
            signal.addEventListener('abort', onAbort, { once: true });
          }
          p.then((res) => {
            if (settled) return;
            settled = true;
            resolve(shellResponse(res, signal));
          }, (e) => {
            if (settled) return;
            settled = true;
            reject(ordinaryError(String(e && e.message || e)));
          });
        });
      },
    },
    window: {
      getCurrent() {
        return {
          label: ot.label,
          startDragging() { ot.windowCalls.push({ op: 'startDragging', args: [] }); return Promise.resolve(); },
          setTitle(title) { ot.windowCalls.push({ op: 'setTitle', args: [title] }); return Promise.resolve(); },
        };
      },
    },
  };
  return ot;
}

module.exports = { createFakeOT, toResponse };
