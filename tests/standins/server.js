'use strict';
// Loopback HTTPS stand-ins for the online services the pages talk to. Each service name
// gets its own port (so a base is just "https://127.0.0.1:PORT"); each service module
// (one file per service) lists its names and routes. Tests script answers per route and
// read the request log. See README.md.
const https = require('node:https');
const fs = require('node:fs');
const { makeTestCa } = require('./tls');
const { respond } = require('./respond');

const SERVICE_MODULES = [require('./deepl'), require('./dashscope'), require('./deepseek'), require('./account'), require('./site')];

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    req.on('data', (c) => parts.push(c));
    req.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
    req.on('error', reject);
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch (_) {
    return null;
  }
}

function routeOf(route) {
  const m = /^([A-Z]+) (\/.*)$/.exec(route);
  return m ? { method: m[1], path: m[2] } : { method: null, path: route };
}

// A route written "METHOD /path/*" serves every path below /path/.
function prefixRoute(routes, method, path) {
  for (const name of Object.keys(routes)) {
    if (!name.endsWith('*') || !name.startsWith(method + ' ')) continue;
    if (path.startsWith(name.slice(method.length + 1, -1))) return routes[name];
  }
  return null;
}

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server.address().port));
  });
}

async function startStandins(options = {}) {
  const modules = options.modules || SERVICE_MODULES;
  const tls = makeTestCa(options.dir);
  const scripts = []; // { service, method, path, steps }
  const log = [];
  const servers = [];
  const sockets = new Set();
  const services = {};

  function script(service, route, ...steps) {
    const { method, path } = routeOf(route);
    scripts.push({ service, method, path, steps: steps.flat() });
  }

  function nextStep(service, method, path) {
    const entry = scripts.find((s) => s.service === service && s.path === path && (!s.method || s.method === method) && s.steps.length);
    return entry ? entry.steps.shift() : null;
  }

  async function handle(service, routes, req, res) {
    const url = new URL(req.url, 'https://127.0.0.1');
    const text = await readBody(req);
    const record = {
      service,
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers: req.headers,
      authorization: req.headers.authorization || '',
      body: text,
      json: parseJson(text),
      time: Date.now(),
    };
    log.push(record);
    let step = nextStep(service, req.method, url.pathname);
    if (typeof step === 'function') step = step(record);
    if (!step) {
      const route = routes[req.method + ' ' + url.pathname] || prefixRoute(routes, req.method, url.pathname);
      step = route ? route(record) : { status: 404, json: { error: 'no such route: ' + req.method + ' ' + url.pathname } };
    }
    // A stand-in may leave a note for the test beside the request (the account's e-mail code).
    if (step && step.note) record.note = step.note;
    await respond(res, step);
  }

  async function serve(name, handler) {
    const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
      handler(req, res).catch((err) => {
        if (!res.headersSent) res.writeHead(500, { 'content-type': 'text/plain' });
        res.end(String(err && err.stack));
      });
    });
    server.on('secureConnection', (s) => {
      sockets.add(s);
      s.on('close', () => sockets.delete(s));
    });
    servers.push(server);
    services[name] = 'https://127.0.0.1:' + (await listen(server));
  }

  for (const mod of modules) {
    for (const name of mod.names) await serve(name, (req, res) => handle(name, mod.routes, req, res));
  }

  const api = {
    services,
    caPath: tls.caPath,
    ca: tls.ca,
    log,
    script,
    requests(service, path) {
      return log.filter((r) => (!service || r.service === service) && (!path || r.path === path));
    },
    reset() {
      scripts.length = 0;
      log.length = 0;
      for (const mod of modules) if (mod.control && mod.control.reset) mod.control.reset();
    },
    // The test-side handles of the stateful stand-ins: s.control.account.setLine(...).
    control: Object.fromEntries(modules.flatMap((mod) => (mod.control ? mod.names.map((n) => [n, mod.control]) : []))),
    async close() {
      for (const s of sockets) s.destroy();
      await Promise.all(servers.map((s) => new Promise((resolve) => s.close(() => resolve()))));
      if (!options.dir) tls.remove();
    },
  };

  if (options.control) await serve('control', (req, res) => control(api, req, res));
  return api;
}

/* Scripting over HTTPS for a stand-in running as its own process:
 * POST /script {service, route, steps}, POST /reset, GET /log. */
async function control(api, req, res) {
  const url = new URL(req.url, 'https://127.0.0.1');
  const body = parseJson(await readBody(req)) || {};
  if (req.method === 'POST' && url.pathname === '/script') {
    api.script(body.service, body.route, body.steps || []);
    return respond(res, { json: { ok: true } });
  }
  if (req.method === 'POST' && url.pathname === '/reset') {
    api.reset();
    return respond(res, { json: { ok: true } });
  }
  if (req.method === 'GET' && url.pathname === '/log') return respond(res, { json: api.log });
  // POST /call {service, fn, args}: one of the stand-in's control functions (account side).
  if (req.method === 'POST' && url.pathname === '/call') {
    const fns = api.control[body.service];
    if (!fns || typeof fns[body.fn] !== 'function') return respond(res, { status: 404, json: { error: 'no such function' } });
    const value = fns[body.fn](...(body.args || []));
    return respond(res, { json: { ok: true, value: value === undefined ? null : JSON.parse(JSON.stringify(value)) } });
  }
  return respond(res, { status: 404, json: { error: 'no such control route' } });
}

function argValue(argv, name) {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : undefined;
}

async function main(argv) {
  const s = await startStandins({ control: true });
  const { control: controlBase, ...services } = s.services;
  const servicesFile = argValue(argv, '--services-file');
  const caFile = argValue(argv, '--ca-file');
  if (servicesFile) fs.writeFileSync(servicesFile, JSON.stringify(services, null, 2) + '\n');
  if (caFile) fs.copyFileSync(s.caPath, caFile);
  process.stdout.write(JSON.stringify({ services, control: controlBase, caPath: caFile || s.caPath, servicesFile }) + '\n');
  const stop = () => s.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

if (require.main === module) {
  main(process.argv.slice(2)).catch((err) => {
    process.stderr.write(String(err && err.stack) + '\n');
    process.exit(1);
  });
}

module.exports = { startStandins, SERVICE_MODULES };
