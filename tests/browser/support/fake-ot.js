// A stand-in for the page API that the shell injects into every page (window.OV_T), for browser
// tests. The harness injects it at document start, before any page script, as the shell does.
// Tests steer it through window.__ovFake (see tests/browser/README.md):
//   __ovFake.store            the fake native store (store_get / store_set / store_remove)
//   __ovFake.calls            [{ cmd, args }] of every invoke
//   __ovFake.answer(cmd, v)   answer a command with a value, or a function (args) -> value/promise
//   __ovFake.fail(cmd, err)   reject a command with err (the program rejects with short strings)
//   __ovFake.emit(ev, p)      deliver an event to the page's listeners
//   __ovFake.http             function (url, init) -> { status, headers, body } | Response | promise
//   __ovFake.requests, .emitted, .windowCalls
(function () {
  "use strict";
  var config = window.__OV_FAKE_CONFIG || {};
  var clone = function (v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); };
  var sorted = function (v) {
    if (Array.isArray(v)) return v.map(sorted);
    if (v && typeof v === "object") {
      var out = {};
      Object.keys(v).sort().forEach(function (k) { out[k] = sorted(v[k]); });
      return out;
    }
    return v;
  };
  var listeners = {};
  var answers = {};

  var fake = {
    store: clone(config.store || {}),
    calls: [],
    emitted: [],
    requests: [],
    windowCalls: [],
    label: config.label || "popup",
    http: null,
    answer: function (cmd, v) { answers[cmd] = { value: v }; },
    fail: function (cmd, err) { answers[cmd] = { error: err }; },
    emit: function (event, payload) {
      (listeners[event] || []).slice().forEach(function (h) { h({ event: event, payload: clone(payload) }); });
    }
  };
  Object.keys(config.answers || {}).forEach(function (k) { fake.answer(k, config.answers[k]); });

  var store = {
    store_get: function (args) {
      if (!args || !("defaults" in args)) throw "invalid args `defaults` for command `store_get`: missing";
      var d = args.defaults;
      if (d === null) return sorted(clone(fake.store));
      var out = {};
      if (d && typeof d === "object" && !Array.isArray(d)) {
        Object.keys(d).forEach(function (k) { out[k] = k in fake.store ? clone(fake.store[k]) : clone(d[k]); });
      }
      return sorted(out);
    },
    store_set: function (args) {
      var p = args && args.patch;
      if (!p || typeof p !== "object" || Array.isArray(p)) throw "invalid args `patch` for command `store_set`";
      var keys = Object.keys(p);
      keys.forEach(function (k) { fake.store[k] = sorted(clone(p[k])); });
      fake.emit("store:changed", keys);
      return null;
    },
    store_remove: function (args) {
      var keys = args && args.keys;
      if (!Array.isArray(keys)) throw "invalid args `keys` for command `store_remove`";
      keys.forEach(function (k) { delete fake.store[k]; });
      fake.emit("store:changed", keys);
      return null;
    }
  };

  var toResponse = function (r) {
    if (r instanceof Response) return r;
    var rec = r || {};
    var headers = new Headers(rec.headers || {});
    var body = rec.body == null ? null : typeof rec.body === "string" ? rec.body : JSON.stringify(rec.body);
    return new Response(body, { status: rec.status == null ? 200 : rec.status, headers: headers });
  };

  window.OV_T = {
    invoke: function (cmd, args) {
      fake.calls.push({ cmd: cmd, args: clone(args) });
      return new Promise(function (resolve, reject) {
        var a = answers[cmd];
        try {
          if (a && "error" in a) { reject(a.error); return; }
          var v = a ? (typeof a.value === "function" ? a.value(clone(args)) : a.value)
            : store[cmd] ? store[cmd](args) : undefined;
          if (!a && !store[cmd]) { reject("command " + cmd + " not found"); return; }
          Promise.resolve(v).then(function (x) { resolve(clone(x === undefined ? null : x)); }, reject);
        } catch (e) {
          reject(e);
        }
      });
    },
    event: {
      listen: function (event, handler) {
        (listeners[event] = listeners[event] || []).push(handler);
        return Promise.resolve(function () {
          listeners[event] = (listeners[event] || []).filter(function (h) { return h !== handler; });
        });
      },
      unlisten: function (event, handler) {
        listeners[event] = (listeners[event] || []).filter(function (h) { return h !== handler; });
        return Promise.resolve();
      },
      emit: function (event, payload) {
        fake.emitted.push({ event: event, payload: clone(payload) });
        fake.emit(event, payload);
        return Promise.resolve();
      }
    },
    http: {
      fetch: function (url, init) {
        init = init || {};
        fake.requests.push({ url: String(url), method: init.method || "GET", body: init.body == null ? null : String(init.body) });
        var signal = init.signal;
        return new Promise(function (resolve, reject) {
          var cancelled = function () { reject(new Error("request cancelled")); };
          if (signal && signal.aborted) { cancelled(); return; }
          if (signal) signal.addEventListener("abort", cancelled, { once: true });
          if (typeof fake.http !== "function") { reject(new Error("no HTTP answer scripted for " + url)); return; }
          Promise.resolve().then(function () { return fake.http(String(url), init); }).then(function (r) {
            resolve(toResponse(r));
          }, function (e) { reject(new Error(String(e && e.message || e))); });
        });
      }
    },
    window: {
      getCurrent: function () {
        return {
          label: fake.label,
          startDragging: function () { fake.windowCalls.push({ op: "startDragging", args: [] }); return Promise.resolve(); },
          setTitle: function (t) { fake.windowCalls.push({ op: "setTitle", args: [t] }); return Promise.resolve(); }
        };
      }
    }
  };
  window.__ovFake = fake;
})();
