'use strict';
// The stand-ins as a separate process, the way end-to-end tests of the native program use
// them: a services file, a CA file, and scripting over the control base.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const https = require('node:https');

function request(url, { method = 'GET', headers = {}, body, ca }) {
  return new Promise((resolve, reject) => {
    const req = https.request(url, { method, headers, ca }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(parts).toString('utf8') }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

test('server.js writes the services file and the CA, and can be scripted from outside', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-standin-test-'));
  const servicesFile = path.join(dir, 'services.json');
  const caFile = path.join(dir, 'ca.pem');
  const child = spawn(process.execPath, [path.join(__dirname, '..', 'standins', 'server.js'), '--services-file', servicesFile, '--ca-file', caFile], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const ready = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (c) => {
        out += c;
        if (out.includes('\n')) resolve(JSON.parse(out.split('\n')[0]));
      });
      child.on('exit', (code) => reject(new Error('stand-ins exited with ' + code)));
    });
    const services = JSON.parse(fs.readFileSync(servicesFile, 'utf8'));
    assert.deepEqual(Object.keys(services).sort(), ['account', 'dashscope-cn', 'dashscope-intl', 'deepl', 'deepl-free', 'deepseek', 'site']);
    assert.deepEqual(ready.services, services);
    for (const base of Object.values(services)) assert.match(base, /^https:\/\/127\.0\.0\.1:\d+$/);
    const ca = fs.readFileSync(caFile);

    const script = { service: 'deepl', route: 'POST /v2/translate', steps: [{ status: 456, json: { message: 'Quota exceeded' } }] };
    assert.equal((await request(ready.control + '/script', { method: 'POST', body: JSON.stringify(script), ca })).status, 200);
    const post = (key) => request(services.deepl + '/v2/translate', {
      method: 'POST', ca,
      headers: { Authorization: 'DeepL-Auth-Key ' + key, 'Content-Type': 'application/json' },
      body: JSON.stringify({ text: ['Hallo'], target_lang: 'EN-US' }),
    });
    assert.equal((await post('pro')).status, 456);
    const ok = await post('pro');
    assert.deepEqual(JSON.parse(ok.text), { translations: [{ detected_source_language: 'EN', text: '[EN-US] Hallo' }] });
    assert.equal((await post('free:fx')).status, 403, 'a free key on the paid host');

    const log = JSON.parse((await request(ready.control + '/log', { ca })).text);
    assert.deepEqual(log.map((r) => [r.service, r.path, r.authorization]), [
      ['deepl', '/v2/translate', 'DeepL-Auth-Key pro'],
      ['deepl', '/v2/translate', 'DeepL-Auth-Key pro'],
      ['deepl', '/v2/translate', 'DeepL-Auth-Key free:fx'],
    ]);
  } finally {
    child.kill('SIGTERM');
    await new Promise((resolve) => child.once('exit', resolve));
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
