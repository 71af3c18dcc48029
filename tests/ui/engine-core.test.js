'use strict';
// The engine layer's core: hash, parsing, engine choice with fallback notes and pauses,
// the cache and the usage counters. The services are answered in memory; time is the
// page's fake clock.
const test = require('node:test');
const assert = require('node:assert/strict');
const { enginePage, outcome } = require('./engine-support/engine-page');
const { scriptedFetch, sseBody } = require('./engine-support/scripted-fetch');

// Every engine answers with its own tag in front of the text.
function allEngines(f = scriptedFetch()) {
  f.always('/v2/translate', (req) => ({
    body: { translations: req.json.text.map((t) => ({ text: 'deepl:' + t, detected_source_language: 'EN' })) },
  }));
  f.always('/compatible-mode/v1/chat/completions', (req) => ({
    body: { choices: [{ message: { content: 'qwen:' + req.json.messages[0].content } }] },
  }));
  f.always('/chat/completions', (req) => {
    const items = JSON.parse(req.json.messages[1].content).items;
    return { body: sseBody(JSON.stringify({ items: items.map((it) => ({ id: it.id, lang: 'en', text: 'ds:' + it.text })) })) };
  });
  return f;
}

function page(store, f = allEngines()) {
  const p = enginePage({ store, fetch: f.fetch });
  p.http = f;
  return p;
}

function translate(p, msg) {
  p.window.__msg = msg;
  return outcome(p.eval('translate(__msg)')).then((o) => (o.ok ? { ok: true, value: JSON.parse(JSON.stringify(o.value)) } : o));
}

function hostsOf(p) {
  return p.http.log.map((r) => (r.url.includes('deepl') ? 'deepl' : r.url.includes('dashscope') ? 'qwen' : 'deepseek'));
}

test('hash follows the code points, wrapped to 32 bits, in base 36', () => {
  const p = page({});
  const cases = [
    ['', '0'],
    ['abc', '22ci'],
    ['abcdefghijklmnop', '-ymn3eg'],
    ['😀', (0x1f600).toString(36)], // one code point, not two UTF-16 units
  ];
  for (const [text, want] of cases) {
    p.window.__t = text;
    assert.equal(p.eval('hash(__t)'), want, JSON.stringify(text));
  }
  assert.equal(p.eval('hash(undefined)'), '0');
  p.close();
});

test('parseJsonContent takes the object out of fenced or chatty answers', () => {
  const p = page({});
  const good = [
    ['```json\n{"a":1}\n```', { a: 1 }],
    ['```JSON {"a":2}```  ', { a: 2 }],
    ['Here you go: {"a":{"b":3}} hope it helps', { a: { b: 3 } }],
    ['  {"a":4}  ', { a: 4 }],
  ];
  for (const [text, want] of good) {
    p.window.__t = text;
    assert.deepEqual(p.json('parseJsonContent(__t)'), want, text);
  }
  for (const bad of ['no braces at all', '} backwards {', '{"a":', '', null]) {
    p.window.__t = bad;
    const err = p.eval('(() => { try { parseJsonContent(__t); } catch (e) { return e; } })()');
    assert.equal(err.name, 'ApiError', String(bad));
    assert.equal(err.message, 'DeepSeek 返回格式异常');
    assert.equal(err.status, -2);
  }
  p.close();
});

test('constants and langName', () => {
  const p = page({});
  assert.deepEqual(p.json('ENGINE_ORDER'), ['qwen', 'deepl', 'deepseek']);
  assert.deepEqual(p.json('DEEPL_TARGETS'), ['ZH-HANS', 'ZH-HANT', 'EN-US', 'EN-GB', 'AR', 'RU', 'ES', 'PT-BR', 'PT-PT',
    'FR', 'DE', 'IT', 'TR', 'ID', 'UK', 'PL', 'NL', 'JA', 'KO']);
  assert.equal(p.eval('langName("FIL")'), 'Filipino (Tagalog)');
  assert.equal(p.eval('langName("ZH-HANS")'), 'Simplified Chinese');
  assert.equal(p.eval('langName("XX")'), 'XX');
  p.close();
});

test('engine choice: wanted engine, fallback order and the notes', async () => {
  const cases = [
    {
      name: 'incoming goes to incomingEngine',
      store: { apiKey: 'k', qwenKey: 'q' }, msg: { texts: ['Hi'], target: 'ZH-HANS' },
      engine: 'deepl', note: '', sent: ['deepl'],
    },
    {
      name: 'DeepL cannot do FIL: Qwen-MT with the language note',
      store: { apiKey: 'k', qwenKey: 'q' }, msg: { texts: ['Hi'], target: 'FIL' },
      engine: 'qwen', note: 'DeepL 不支持该语言，已用 Qwen-MT', sent: ['qwen'],
    },
    {
      name: 'wanted Qwen-MT has no key: DeepL without a note',
      store: { apiKey: 'k' }, msg: { texts: ['你好'], target: 'EN-US', direction: 'outgoing' },
      engine: 'deepl', note: '', sent: ['deepl'],
    },
    {
      name: 'a source DeepL does not know rules DeepL out',
      store: { apiKey: 'k', deepseekKey: 'd' }, msg: { texts: ['Kumusta'], target: 'ZH-HANS', source: 'FIL' },
      engine: 'deepseek', note: 'DeepL 不支持该语言，已用 DeepSeek', sent: ['deepseek'],
    },
    {
      name: 'forced engine wins over the settings',
      store: { apiKey: 'k', qwenKey: 'q', deepseekKey: 'd' }, msg: { texts: ['Hi'], target: 'ZH-HANS', engine: 'deepseek' },
      engine: 'deepseek', note: '', sent: ['deepseek'],
    },
    {
      name: 'blank keys count as missing',
      store: { apiKey: '   ', qwenKey: 'q' }, msg: { texts: ['Hi'], target: 'ZH-HANS' },
      engine: 'qwen', note: '', sent: ['qwen'],
    },
  ];
  for (const c of cases) {
    const p = page(c.store);
    const r = await translate(p, c.msg);
    assert.ok(r.ok, c.name + ': ' + (r.error && r.error.message));
    assert.equal(r.value.engine, c.engine, c.name);
    assert.equal(r.value.note, c.note, c.name);
    assert.deepEqual(hostsOf(p), c.sent, c.name);
    p.close();
  }
});

test('translate refuses without a usable key and sends nothing', async () => {
  const cases = [
    [{}, { texts: ['Hi'], target: 'ZH-HANS' }, '请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key'],
    [{ apiKey: 'k' }, { texts: ['Hi'], target: 'FIL' }, 'DeepL 不支持该语言，请填写 Qwen-MT 或 DeepSeek 的 Key'],
    [{ apiKey: 'k' }, { texts: ['Hi'], target: 'FIL', direction: 'outgoing' }, '尚未填写 Qwen-MT 的 API Key'],
  ];
  for (const [store, msg, message] of cases) {
    const p = page(store);
    const r = await translate(p, msg);
    assert.equal(r.ok, false);
    assert.equal(r.error.message, message);
    assert.equal(p.http.log.length, 0);
    p.close();
  }
});

test('a rejected DeepL quota pauses DeepL for 300 s, until its key changes', async () => {
  const f = allEngines(scriptedFetch().on('/v2/translate', { status: 456, body: 'Quota exceeded' }));
  const p = page({ apiKey: 'k', qwenKey: 'q' }, f);
  const msg = (t) => ({ texts: [t], target: 'ZH-HANS' });

  let r = await translate(p, msg('one'));
  assert.equal(r.value.engine, 'qwen');
  assert.equal(r.value.note, 'DeepL 出错（本月 DeepL 字符额度已用完），已改用 Qwen-MT');

  r = await translate(p, msg('two'));
  assert.equal(r.value.note, 'DeepL 暂不可用，已用 Qwen-MT');
  assert.deepEqual(hostsOf(p), ['deepl', 'qwen', 'qwen']);

  // A forced DeepL is tried despite the pause.
  r = await translate(p, { texts: ['three'], target: 'ZH-HANS', engine: 'deepl' });
  assert.equal(r.value.engine, 'deepl');
  assert.equal(r.value.note, '');
  assert.deepEqual(hostsOf(p).slice(3), ['deepl']);

  // Its success ended the pause.
  r = await translate(p, msg('four'));
  assert.equal(r.value.engine, 'deepl');
  p.close();
});

test('a pause ends with a new key or region, or after 300 s', async () => {
  const variants = [
    ['key', (p) => { p.store.apiKey = 'k2'; }],
    ['300 s', (p) => p.clock.tick(300001)],
  ];
  for (const [name, change] of variants) {
    const f = allEngines(scriptedFetch().on('/v2/translate', { status: 403, body: '' }));
    const p = page({ apiKey: 'k', qwenKey: 'q' }, f);
    await translate(p, { texts: ['a'], target: 'ZH-HANS' });
    await translate(p, { texts: ['b'], target: 'ZH-HANS' });
    assert.deepEqual(hostsOf(p), ['deepl', 'qwen', 'qwen'], name);
    await p.clock.tick(299000);
    await translate(p, { texts: ['c'], target: 'ZH-HANS' });
    assert.equal(hostsOf(p).length, 4, name + ': still paused');
    await change(p);
    const r = await translate(p, { texts: ['d'], target: 'ZH-HANS' });
    assert.equal(r.value.engine, 'deepl', name);
    p.close();
  }

  const f = allEngines(scriptedFetch().on('dashscope', { status: 401, body: '{}' }));
  const p = page({ qwenKey: 'q', deepseekKey: 'd', outgoingEngine: 'qwen' }, f);
  const out = (t) => ({ texts: [t], target: 'EN-US', direction: 'outgoing' });
  await translate(p, out('a'));
  assert.equal((await translate(p, out('b'))).value.note, 'Qwen-MT 暂不可用，已用 DeepSeek');
  p.store.qwenRegion = 'intl';
  assert.equal((await translate(p, out('c'))).value.engine, 'qwen');
  p.close();
});

test('a lone paused engine is still tried and reports its own error', async () => {
  const f = scriptedFetch().always('/v2/translate', { status: 403, body: '' });
  const p = page({ apiKey: 'k' }, f);
  for (let i = 0; i < 2; i++) {
    const r = await translate(p, { texts: ['x' + i], target: 'ZH-HANS' });
    assert.equal(r.error.message, 'DeepL API Key 无效');
    assert.equal(r.error.status, 403);
  }
  assert.equal(p.http.log.length, 2);
  p.close();
});

test('a time-out moves on to the next engine without pausing the first', async () => {
  const f = allEngines(scriptedFetch().on('/v2/translate', () => new Promise(() => {})));
  const p = page({ apiKey: 'k', qwenKey: 'q' }, f);
  const pending = translate(p, { texts: ['slow'], target: 'ZH-HANS' });
  await p.clock.tick(20000);
  const r = await pending;
  assert.equal(r.value.engine, 'qwen');
  assert.equal(r.value.note, 'DeepL 出错（DeepL 响应超时），已改用 Qwen-MT');
  const again = await translate(p, { texts: ['next'], target: 'ZH-HANS' });
  assert.equal(again.value.engine, 'deepl', 'no pause after a time-out');
  p.close();
});

test('when every engine fails the first error is reported', async () => {
  const f = scriptedFetch()
    .always('/v2/translate', { status: 400, body: 'bad target' })
    .always('dashscope', { status: 500, body: '' });
  const p = page({ apiKey: 'k', qwenKey: 'q' }, f);
  const pending = translate(p, { texts: ['x'], target: 'ZH-HANS' });
  await p.clock.tick(5000);
  const r = await pending;
  assert.equal(r.error.message, 'DeepL 参数错误：bad target');
  assert.equal(r.error.status, 400);
  p.close();
});

test('cache: hits are not sent nor counted, results keep input order, keys follow the style', async () => {
  const cached = { 'deepl|ZH-HANS||Hello': { detected: 'EN', text: '你好' } };
  const p = page({ apiKey: 'k', qwenKey: 'q', qzebCache: cached });
  const r = await translate(p, { texts: ['World', 'Hello'], target: 'ZH-HANS' });
  assert.deepEqual(r.value, {
    results: [{ text: 'deepl:World', detected: 'EN' }, { text: '你好', detected: 'EN' }],
    engine: 'deepl', note: '',
  });
  assert.deepEqual(p.http.log[0].json.text, ['World']);

  await translate(p, { texts: ['Hi'], target: 'EN-US', direction: 'outgoing' });
  await p.clock.tick(1500);
  assert.deepEqual(Object.keys(p.store.qzebCache).sort(), [
    'deepl|ZH-HANS||Hello',
    'deepl|ZH-HANS||World',
    'qwen|EN-US|outgoing|default|qwen-mt-flash|0|Hi',
  ]);
  assert.equal(p.store.qzebUsage.deepl, 5);
  assert.equal(p.store.qzebUsage.qwen, 2);

  // Same texts again: nothing sent, nothing counted.
  const before = p.http.log.length;
  await translate(p, { texts: ['Hello', 'World'], target: 'ZH-HANS' });
  await p.clock.tick(1500);
  assert.equal(p.http.log.length, before);
  assert.equal(p.store.qzebUsage.deepl, 5);

  // Another formality is another outgoing style; the incoming DeepL style ignores it.
  p.store.formality = 'prefer_less';
  await translate(p, { texts: ['Hi'], target: 'EN-US', direction: 'outgoing' });
  await translate(p, { texts: ['Hello'], target: 'ZH-HANS' });
  assert.equal(p.http.log.length, before + 1);
  await p.clock.tick(1500);
  assert.ok('qwen|EN-US|outgoing|prefer_less|qwen-mt-flash|0|Hi' in p.store.qzebCache);
  p.close();
});

test('cache keys of the AI engines carry direction, tone, model and glossary hash', async () => {
  const p = page({ deepseekKey: 'd', glossary: 'abc', deepseekModel: 'deepseek-reasoner' });
  await translate(p, { texts: ['line one\nline two'], target: 'DE' });
  await p.clock.tick(1500);
  assert.deepEqual(Object.keys(p.store.qzebCache), ['deepseek|DE|incoming|default|deepseek-flash|22ci|line one\nline two']);
  p.close();
});

test('a cache of 3,001 entries at save time loses exactly its first entry', async () => {
  const cache = {};
  for (let i = 0; i < 3000; i++) cache['deepl|ZH-HANS||t' + String(i).padStart(4, '0')] = { detected: 'EN', text: 'x' };
  const p = page({ apiKey: 'k', qzebCache: cache });
  await translate(p, { texts: ['new one'], target: 'ZH-HANS' });
  await p.clock.tick(1499);
  assert.equal(p.ot.callsOf('store_set').length, 0, 'saved only after 1.5 s of quiet');
  await p.clock.tick(1);
  const saved = p.ot.callsOf('store_set').find((a) => a.patch.qzebCache).patch.qzebCache;
  const keys = Object.keys(saved);
  assert.equal(keys.length, 3000);
  assert.equal(keys[0], 'deepl|ZH-HANS||t0001');
  assert.equal(keys[keys.length - 1], 'deepl|ZH-HANS||new one');
  p.close();
});

test('a failing engine call stores and counts nothing', async () => {
  const f = scriptedFetch().always('/v2/translate', { status: 403, body: '' });
  const p = page({ apiKey: 'k' }, f);
  await translate(p, { texts: ['x'], target: 'ZH-HANS' });
  await p.clock.tick(5000);
  assert.equal(p.ot.callsOf('store_set').length, 0);
  p.close();
});

test('usage: the first count of a new month moves the old record to prev', async () => {
  const p = page({ apiKey: 'k', qzebUsage: { month: '2020-01', deepl: 5, qwen: 7 } });
  const month = p.eval('ovTodayStr().slice(0, 7)');
  await translate(p, { texts: ['Hello'], target: 'ZH-HANS' });
  await p.clock.tick(1500);
  assert.deepEqual(p.store.qzebUsage, { deepl: 5, month, prev: { deepseek: 0, deepl: 5, month: '2020-01', qwen: 7 } });
  p.close();

  const fresh = page({ apiKey: 'k' });
  await translate(fresh, { texts: ['Hey'], target: 'ZH-HANS' });
  await fresh.clock.tick(1500);
  assert.deepEqual(fresh.store.qzebUsage, { deepl: 3, month, prev: null });
  fresh.close();
});

test('usage: counts saved by another window meanwhile are kept', async () => {
  const p = page({ apiKey: 'k' });
  const month = p.eval('ovTodayStr().slice(0, 7)');
  p.store.qzebUsage = { month, deepl: 100, prev: null };
  await translate(p, { texts: ['Hello'], target: 'ZH-HANS' });
  // Another window writes its own counts before this one saves.
  p.store.qzebUsage = { month, deepl: 140, qwen: 3, prev: null };
  await p.clock.tick(1500);
  assert.deepEqual(p.store.qzebUsage, { month, deepl: 145, qwen: 3, prev: null });

  await p.eval('addUsage("deepseek", 10)');
  await p.clock.tick(1500);
  assert.deepEqual(p.store.qzebUsage, { month, deepl: 145, qwen: 3, deepseek: 10, prev: null }, 'counted once');
  p.close();
});

test('usage: a failed save keeps the counts for the next one', async () => {
  const p = page({ apiKey: 'k' });
  let fail = true;
  p.ot.answer('store_set', (args) => {
    if (fail) { fail = false; throw 'disk full'; }
    Object.assign(p.ot.store, args.patch);
    return null;
  });
  await p.eval('addUsage("qwen", 4)');
  await p.clock.tick(1500);
  assert.equal(p.store.qzebUsage, undefined);
  await p.eval('addUsage("qwen", 1)');
  await p.clock.tick(1500);
  assert.equal(p.store.qzebUsage.qwen, 5);
  p.close();
});

test('usage merge across a change of month between count and save', () => {
  const p = page({});
  const cases = [
    [{ month: '2026-11', deepl: 10 }, { '2026-11': { deepl: 2 }, '2026-12': { qwen: 4 } },
      { month: '2026-12', prev: { month: '2026-11', deepl: 12, qwen: 0, deepseek: 0 }, qwen: 4 }],
    [{ month: '2026-12', qwen: 1, prev: { month: '2026-11', deepl: 1, qwen: 0, deepseek: 0 } }, { '2026-11': { deepl: 2 } },
      { month: '2026-12', qwen: 1, prev: { month: '2026-11', deepl: 3, qwen: 0, deepseek: 0 } }],
    [null, { '2026-12': { deepseek: 9 } }, { month: '2026-12', prev: null, deepseek: 9 }],
  ];
  for (const [stored, pending, want] of cases) {
    p.window.__a = stored;
    p.window.__b = pending;
    assert.deepEqual(p.json('ovMergeUsage(__a, __b)'), want);
  }
  p.close();
});

test('addUsage ignores zero and missing counts', async () => {
  const p = page({});
  await p.eval('addUsage("deepl", 0).then(() => addUsage("deepl"))');
  await p.clock.tick(2000);
  assert.equal(p.ot.callsOf('store_set').length, 0);
  assert.equal(p.ot.callsOf('store_get').length, 0);
  p.close();
});

test('messages follow the interface language read at the start of the call', async () => {
  const f = allEngines(scriptedFetch().on('/v2/translate', { status: 456, body: '' }));
  const p = page({ apiKey: 'k', qwenKey: 'q', uiLang: 'en' }, f);
  let r = await translate(p, { texts: ['one'], target: 'ZH-HANS' });
  assert.equal(r.value.note, 'DeepL failed (DeepL character quota for this month is used up), used Qwen-MT instead');
  r = await translate(p, { texts: ['two'], target: 'ZH-HANS' });
  assert.equal(r.value.note, 'DeepL temporarily unavailable. Used Qwen-MT.');
  p.store.apiKey = '';
  p.store.qwenKey = '';
  r = await translate(p, { texts: ['x'], target: 'ZH-HANS' });
  assert.equal(r.error.message, 'Click the extension icon in the toolbar and add at least one translation engine API key');
  assert.equal(p.eval('ovDesktopError(' + JSON.stringify(r.error.message) + ')'),
    'Open Orvanta settings and add at least one translation engine API key');
  p.close();
});

test('Qwen-MT sends one text per request, at most four at once, results in input order', async () => {
  const waiting = [];
  let inFlight = 0;
  let most = 0;
  const f = scriptedFetch().always('dashscope', (req) => {
    inFlight++;
    most = Math.max(most, inFlight);
    return new Promise((resolve) => waiting.push(() => {
      inFlight--;
      resolve({ body: { choices: [{ message: { content: ' qwen:' + req.json.messages[0].content + ' ' } }] } });
    }));
  });
  const p = page({ qwenKey: 'q', incomingEngine: 'qwen' }, f);
  const texts = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
  const pending = translate(p, { texts, target: 'DE' });
  for (let guard = 0; guard < 100 && (waiting.length || p.http.log.length < texts.length); guard++) {
    await p.settle();
    // Answer the newest first, so the order of answers differs from the input order.
    if (waiting.length) waiting.pop()();
  }
  const r = await pending;
  assert.equal(most, 4);
  assert.deepEqual(r.value.results.map((x) => x.text), texts.map((t) => 'qwen:' + t));
  p.close();
});

test('Qwen-MT: the first failing text fails the call; the other workers finish the rest', async () => {
  const f = scriptedFetch().always('dashscope', (req) => (req.json.messages[0].content === 'b'
    ? { status: 403, body: { error: { code: 'AccessDenied', message: 'Model not enabled' } } }
    : { body: { choices: [{ message: { content: 'ok' } }] } }));
  const p = page({ qwenKey: 'q' }, f);
  const r = await outcome(p.eval('getSettings().then((s) => qwenTranslate(["a", "b", "c", "d", "e", "f"], "DE", s, "incoming"))'));
  assert.equal(r.error.message, 'Qwen-MT 无权限：请确认已在百炼开通该模型（Model not enabled）');
  assert.equal(r.error.status, 403);
  await p.settle(20);
  assert.deepEqual(p.http.log.map((q) => q.json.messages[0].content).sort(), ['a', 'b', 'c', 'd', 'e', 'f']);
  p.close();
});
