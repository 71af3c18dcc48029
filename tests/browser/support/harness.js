'use strict';
// Drives Debian's chromium (from PATH) with playwright-core against the real ui/ files and the
// fixture pages, served from a local HTTP server under the program's page security policy.
// See tests/browser/README.md.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const UI_DIR = path.join(ROOT, 'ui');
const FIXTURES_DIR = path.join(ROOT, 'tests', 'browser', 'fixtures');
const SUPPORT_DIR = __dirname;
const OUTPUT_DIR = path.join(ROOT, 'test-output', 'browser');

// The policy every page of the program runs under, as the program itself makes it: the testing
// build's tool orvanta_page_policy prints it (OV_PAGE_POLICY_TOOL names another build's tool).
const POLICY_TOOL = process.env.OV_PAGE_POLICY_TOOL || path.join(ROOT, 'build', 'testing', 'orvanta_page_policy');
let securityPolicy = null;

function programSecurityPolicy() {
  if (securityPolicy) return securityPolicy;
  if (!fs.existsSync(POLICY_TOOL)) {
    throw new Error(`${POLICY_TOOL} is missing: build the testing tree first (./scripts/build.sh testing)`);
  }
  const policy = execFileSync(POLICY_TOOL, { encoding: 'utf8' }).trim();
  if (!/^default-src /.test(policy)) throw new Error(`${POLICY_TOOL} printed no policy: ${policy}`);
  securityPolicy = policy;
  return policy;
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const LAUNCH_ARGS = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic'];

// Maps a request path to a file: /fixtures/* and /support/* to the test folders, the rest to ui/.
function fileFor(urlPath) {
  let rel = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  let base = UI_DIR;
  if (rel.startsWith('/fixtures/')) { base = FIXTURES_DIR; rel = rel.slice('/fixtures'.length); }
  else if (rel.startsWith('/support/')) { base = SUPPORT_DIR; rel = rel.slice('/support'.length); }
  const file = path.normalize(path.join(base, rel));
  if (!file.startsWith(base + path.sep)) return null;
  return file;
}

let serverPromise = null;

// The page server, started once per process on a free loopback port.
function startServer() {
  if (serverPromise) return serverPromise;
  const policy = programSecurityPolicy();
  serverPromise = new Promise((resolve, reject) => {
    const server = http.createServer((req, res) => {
      // The browser may ask for a site icon at any moment, which no window of the program has;
      // a 404 would show up as a console error in whichever test is looking.
      if (req.url.split('?')[0] === '/favicon.ico') {
        res.writeHead(204);
        res.end();
        return;
      }
      const file = fileFor(req.url);
      if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
        return;
      }
      const type = CONTENT_TYPES[path.extname(file)] || 'application/octet-stream';
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
      if (type.startsWith('text/html')) headers['Content-Security-Policy'] = policy;
      res.writeHead(200, headers);
      res.end(fs.readFileSync(file));
    });
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      server.unref();
      resolve({ server, origin: `http://127.0.0.1:${server.address().port}` });
    });
  });
  return serverPromise;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('chromium is not on PATH (Debian package "chromium")');
  }
}

function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: LAUNCH_ARGS });
}

/**
 * openPage(browser, pagePath, options) -> page
 *   pagePath: "popup.html", "settings.html#keys", "/fixtures/toolkit.html"
 *   options:
 *     store, answers, label  initial state of the fake OV_T (see fake-ot.js)
 *     viewport               { width, height }, default 480 x 360
 *     dark                   the system prefers dark colours
 *     reducedMotion          the system asks for reduced motion
 *     locale                 the browser language (navigator.languages), default "zh-CN"
 *     before(page)           runs before navigation (e.g. page.route)
 * The page gets page.origin, page.problems() (page errors, console errors and policy
 * violations seen so far) and page.shot(name).
 */
async function openPage(browser, pagePath, options = {}) {
  const { origin } = await startServer();
  const context = await browser.newContext({
    viewport: options.viewport || { width: 480, height: 360 },
    colorScheme: options.dark ? 'dark' : 'light',
    reducedMotion: options.reducedMotion ? 'reduce' : 'no-preference',
    locale: options.locale || 'zh-CN',
  });
  const config = { store: options.store || {}, answers: options.answers || {}, label: options.label };
  await context.addInitScript((c) => {
    window.__OV_FAKE_CONFIG = c;
    window.__ovProblems = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__ovProblems.push(`policy: ${e.violatedDirective} ${e.blockedURI}`);
    });
  }, config);
  await context.addInitScript({ path: path.join(SUPPORT_DIR, 'fake-ot.js') });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.origin = origin;
  page.problems = async () => problems.concat(await page.evaluate(() => window.__ovProblems || []).catch(() => []));
  page.shot = (name) => shot(page, name);
  if (options.before) await options.before(page);
  const rel = pagePath.startsWith('/') ? pagePath : `/${pagePath}`;
  await page.goto(origin + rel);
  return page;
}

// Saves a screenshot of what the test shows to test-output/browser/<name>.png.
async function shot(page, name) {
  fs.mkdirSync(OUTPUT_DIR, { recursive: true });
  const file = path.join(OUTPUT_DIR, `${name.replace(/[^\w.-]+/g, '-')}.png`);
  await page.screenshot({ path: file });
  return file;
}

module.exports = { launch, openPage, shot, startServer, programSecurityPolicy, LAUNCH_ARGS, OUTPUT_DIR };
