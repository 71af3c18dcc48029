'use strict';
// What goes over the wire to DeepL, DashScope and DeepSeek, and how their answers read:
// the page's requests travel over HTTPS to the loopback stand-ins (tests/standins).
const test = require('node:test');
const assert = require('node:assert/strict');
const { startStandins } = require('../standins/server');
const { enginePage, pump, outcome } = require('./engine-support/engine-page');

let s;
test.before(async () => { s = await startStandins(); });
test.after(async () => { await s.close(); });
test.beforeEach(() => s.reset());

function page(store) {
  return enginePage({ store, standins: s, clock: true });
}

// Runs page code that returns a promise; settles it into { ok, value | error }.
async function run(p, code, vars = {}) {
  Object.assign(p.window, vars);
  const r = await outcome(pump(p, p.eval(code)));
  return r.ok ? { ok: true, value: JSON.parse(JSON.stringify(r.value === undefined ? null : r.value)) } : r;
}

const translate = (p, msg) => run(p, 'translate(__msg)', { __msg: msg });

test('DeepL: free or paid host by the key, its header, and batches of 50 in order', async () => {
  for (const [key, service] of [['abc:fx ', 'deepl-free'], [' abc', 'deepl']]) {
    const p = page({ apiKey: key });
    const texts = Array.from({ length: 120 }, (_, i) => 'text ' + i);
    const r = await translate(p, { texts, target: 'PT-BR' });
    assert.ok(r.ok, r.error && r.error.message);
    assert.deepEqual(r.value.results.map((x) => x.text), texts.map((t) => '[PT-BR] ' + t));
    assert.equal(r.value.results[0].detected, 'EN');
    const sent = s.requests(service, '/v2/translate');
    assert.deepEqual(sent.map((q) => q.json.text.length), [50, 50, 20]);
    assert.deepEqual(sent.map((q) => q.json.text[0]), ['text 0', 'text 50', 'text 100']);
    assert.equal(sent[0].authorization, 'DeepL-Auth-Key ' + key.trim());
    assert.equal(sent[0].headers['content-type'], 'application/json');
    assert.equal(s.log.length, 3, 'nothing went to the other host');
    s.reset();
    p.close();
  }
});

test('DeepL: formality only for outgoing text and never "default"', async () => {
  const cases = [
    ['outgoing', 'prefer_more', { text: ['x'], target_lang: 'DE', formality: 'prefer_more' }],
    ['outgoing', 'prefer_less', { text: ['x'], target_lang: 'DE', formality: 'prefer_less' }],
    ['outgoing', 'default', { text: ['x'], target_lang: 'DE' }],
    ['incoming', 'prefer_less', { text: ['x'], target_lang: 'DE' }],
  ];
  for (const [direction, formality, body] of cases) {
    const p = page({ apiKey: 'k', formality, outgoingEngine: 'deepl' });
    const r = await translate(p, { texts: ['x'], target: 'DE', direction });
    assert.ok(r.ok);
    assert.deepEqual(s.log[0].json, body, direction + ' ' + formality);
    s.reset();
    p.close();
  }
});

test('DeepL: a 200 answer without translations is an unusable answer, not a crash', async () => {
  s.script('deepl', 'POST /v2/translate', { json: { message: 'ok' } });
  const p = page({ apiKey: 'k' });
  let r = await run(p, 'getSettings().then((st) => deeplTranslate(["a"], "DE", st, "incoming"))');
  assert.equal(r.error.name, 'ApiError');
  assert.equal(r.error.message, 'DeepL 返回格式异常');
  assert.equal(r.error.status, -2);

  // translate moves on to the next engine with the note.
  s.script('deepl', 'POST /v2/translate', { json: { translations: [] } });
  p.store.qwenKey = 'q';
  r = await translate(p, { texts: ['a'], target: 'DE' });
  assert.equal(r.value.engine, 'qwen');
  assert.equal(r.value.note, 'DeepL 出错（DeepL 返回格式异常），已改用 Qwen-MT');
  p.close();
});

test('Qwen-MT: one request per text, model, language codes, domains and region', async () => {
  const p = page({ qwenKey: ' qk ', incomingEngine: 'qwen' });
  const r = await translate(p, { texts: ['a', 'b', 'c', 'd', 'e', 'f'], target: 'FIL' });
  assert.deepEqual(r.value.results.map((x) => x.text), ['a', 'b', 'c', 'd', 'e', 'f'].map((t) => '[tl] ' + t));
  assert.deepEqual(r.value.results.map((x) => x.detected), ['', '', '', '', '', '']);
  const sent = s.requests('dashscope-cn', '/compatible-mode/v1/chat/completions');
  assert.equal(sent.length, 6);
  assert.equal(sent[0].authorization, 'Bearer qk');
  const body = sent.find((q) => q.json.messages[0].content === 'a').json;
  assert.deepEqual(body, {
    model: 'qwen-mt-flash',
    messages: [{ role: 'user', content: 'a' }],
    translation_options: {
      source_lang: 'auto',
      target_lang: 'tl',
      domains: 'WhatsApp chat messages in B2B foreign trade of low-voltage electrical products (MCCB, MCB, ACB, RCBO, RCCB, ATS, SPD, contactors, relays, VFDs/inverters, soft starters, solar pump inverters). Use correct electrical-industry terminology. Keep product models, part numbers, technical parameters, quantities, prices, order numbers, URLs and emojis unchanged. Keep the chat style concise and natural. The source may contain typos, slang or abbreviations; translate the intended meaning.',
    },
  });
  p.close();

  for (const [region, service] of [['intl', 'dashscope-intl'], ['mars', 'dashscope-cn'], ['beijing', 'dashscope-cn']]) {
    s.reset();
    const q = page({ qwenKey: 'qk', qwenRegion: region, qwenModel: 'qwen-mt-plus', outgoingEngine: 'qwen', formality: 'prefer_more', industry: 'Pumps' });
    await translate(q, { texts: ['你好'], target: 'ZH-HANT', direction: 'outgoing' });
    assert.equal(s.log.length, 1);
    assert.equal(s.log[0].service, service, region);
    const opts = s.log[0].json.translation_options;
    assert.equal(s.log[0].json.model, 'qwen-mt-plus');
    assert.equal(opts.target_lang, 'zh_tw');
    assert.equal(opts.domains, "Chat messages in B2B foreign trade. The seller's business: Pumps. Use correct terminology for this industry. Keep product models, part numbers, technical parameters, quantities, prices, order numbers, URLs and emojis unchanged. Keep the chat style concise and natural. The writer is a sales manager replying to an overseas customer; write as a fluent native speaker in international trade would. Do not add greetings or content that is not in the original. Tone: polite and professional.");
    q.close();
  }
});

test('Qwen-MT language codes', () => {
  const p = page({});
  const cases = { 'ZH-HANS': 'zh', 'ZH-HANT': 'zh_tw', 'EN-US': 'en', 'EN-GB': 'en', 'PT-BR': 'pt', 'PT-PT': 'pt', FIL: 'tl', UK: 'uk', AR: 'ar', FR: 'fr' };
  for (const [code, want] of Object.entries(cases)) assert.equal(p.eval(`qwenLang(${JSON.stringify(code)})`), want);
  p.close();
});

test('Qwen-MT glossary terms: separators, the first one splits, at most 100', async () => {
  const p = page({});
  const text = ['a = b = c', 'no separator here', '  断路器 → circuit breaker  ', 'x->y', 'tab\there', '接触器：contactor', ' = nothing', 'empty ='].join('\n');
  assert.deepEqual(p.json('parseGlossary(__g)', p.window.__g = text), [
    { source: 'a', target: 'b = c' },
    { source: '断路器', target: 'circuit breaker' },
    { source: 'x', target: 'y' },
    { source: 'tab', target: 'here' },
    { source: '接触器', target: 'contactor' },
  ]);

  const many = Array.from({ length: 150 }, (_, i) => 'term' + i + ' = T' + i).join('\n');
  const q = page({ qwenKey: 'k', incomingEngine: 'qwen', glossary: many });
  await translate(q, { texts: ['x'], target: 'EN-US' });
  const terms = s.log[0].json.translation_options.terms;
  assert.equal(terms.length, 100);
  assert.deepEqual(terms[99], { source: 'term99', target: 'T99' });
  q.close();

  s.reset();
  const multi = page({ qwenKey: 'k', incomingEngine: 'qwen', glossary: '断路器 = en: circuit breaker | es: interruptor' });
  await translate(multi, { texts: ['x'], target: 'ES' });
  assert.deepEqual(s.log[0].json.translation_options.terms, [{ source: '断路器', target: 'interruptor' }]);
  multi.close();

  s.reset();
  const none = page({ qwenKey: 'k', incomingEngine: 'qwen', glossary: '' });
  await translate(none, { texts: ['x'], target: 'EN-US' });
  assert.equal('terms' in s.log[0].json.translation_options, false);
  none.close();
});

test('Qwen-MT answers: blank content, arrears, and the error texts', async () => {
  s.script('dashscope-cn', '/compatible-mode/v1/chat/completions', { json: { choices: [{ message: { content: '  ' } }] } });
  const p = page({ qwenKey: 'k' });
  let r = await run(p, 'getSettings().then((st) => qwenOne("x", "EN-US", st, "incoming"))');
  assert.equal(r.error.message, 'Qwen-MT 没有返回内容');
  assert.equal(r.error.status, -2);

  s.script('dashscope-cn', '/compatible-mode/v1/chat/completions',
    { status: 400, json: { code: 'Arrearage', message: 'Access denied, please make sure your account is in good standing.' } });
  r = await run(p, 'getSettings().then((st) => qwenOne("x", "EN-US", st, "incoming"))');
  assert.equal(r.error.message, '阿里云账户欠费，请到阿里云费用中心充值');
  assert.equal(r.error.status, 400);
  p.close();

  const q = page({});
  const long = 'p'.repeat(200);
  const cases = [
    [-1, '', 'Qwen-MT 响应超时'],
    [0, '', '网络错误，无法连接阿里云百炼'],
    [401, '{"error":{"message":"bad key"}}', 'Qwen-MT API Key 无效（注意：北京地域的 Key 不能用于国际地域，反之亦然）'],
    [403, JSON.stringify({ error: { code: 'AccessDenied', message: long } }), 'Qwen-MT 无权限：请确认已在百炼开通该模型（' + 'p'.repeat(80) + '）'],
    [429, '', 'Qwen-MT 请求过于频繁，请稍后再试'],
    [400, JSON.stringify({ message: long }), 'Qwen-MT 请求错误：' + 'p'.repeat(150)],
    [404, JSON.stringify({ code: 'ModelNotFound' }), 'Qwen-MT 请求错误：ModelNotFound'],
    [500, '', 'Qwen-MT 返回错误 500'],
    [503, 'Account overdue', '阿里云账户欠费，请到阿里云费用中心充值'],
    [402, JSON.stringify({ error: { message: '账户已欠费' } }), '阿里云账户欠费，请到阿里云费用中心充值'],
  ];
  for (const [status, body, want] of cases) {
    q.window.__b = body;
    assert.equal(q.eval(`qwenErr(${status}, __b)`), want, status + ' ' + body);
  }
  q.close();
});

test('DeepL quota and DeepSeek balance', async () => {
  s.script('deepl', 'GET /v2/usage', { json: { character_count: 12345, character_limit: 500000 } });
  const p = page({});
  let r = await run(p, 'deeplQuota(" pro-key ")');
  assert.deepEqual(r.value, { used: 12345, limit: 500000 });
  assert.equal(s.log[0].authorization, 'DeepL-Auth-Key pro-key');
  assert.equal(s.log[0].body, '');

  s.script('deepl-free', 'GET /v2/usage', { json: {} });
  r = await run(p, 'deeplQuota("k:fx")');
  assert.equal(r.error.message, 'DeepL 返回格式异常');
  assert.equal(r.error.status, -2);

  s.script('deepseek', 'GET /user/balance', { json: { balance_infos: [{ currency: 'CNY', total_balance: '10.00' }, { currency: 'USD', total_balance: '1.50' }] } });
  r = await run(p, 'deepseekBalance("dk")');
  assert.deepEqual(r.value, { available: true, text: '10.00 CNY / 1.50 USD' });
  s.script('deepseek', 'GET /user/balance', { json: { is_available: false, balance_infos: [] } });
  r = await run(p, 'deepseekBalance("dk")');
  assert.deepEqual(r.value, { available: false, text: '' });
  s.script('deepseek', 'GET /user/balance', { status: 401, json: { error: { message: 'bad' } } });
  r = await run(p, 'deepseekBalance("dk")');
  assert.equal(r.error.message, 'DeepSeek API Key 无效');
  p.close();
});

test('connection test: DeepL and Qwen-MT', async () => {
  const p = page({ industry: 'Valves', formality: 'prefer_less' });
  let r = await run(p, 'testEngine("deepl", "  ")');
  assert.equal(r.error.message, '请先填写 API Key');
  assert.equal(s.log.length, 0);

  s.script('deepl', 'GET /v2/usage', { json: { character_count: 12345, character_limit: 500000 } });
  r = await run(p, 'testEngine("deepl", "pro-key")');
  assert.equal(r.value, '连接成功（Pro）：本期已用 12,345 / 500,000 字符（2%）');
  s.script('deepl-free', 'GET /v2/usage', { json: { character_count: 0, character_limit: 0 } });
  r = await run(p, 'testEngine("deepl", "k:fx")');
  assert.equal(r.value, '连接成功（Free）：本期已用 0 / 0 字符（0%）');
  s.script('deepl', 'GET /v2/usage', { status: 403, body: '' });
  r = await run(p, 'testEngine("deepl", "bad")');
  assert.equal(r.error.message, 'DeepL API Key 无效');

  s.reset();
  p.eval('ovUnavailable.qwen = { until: Date.now() + 300000, config: "x" }');
  r = await run(p, 'testEngine("qwen", " qk ", "", "intl")');
  assert.match(r.value, /^连接成功（\d+\.\ds）：试译 “\[en\] 你好，请问这款断路器的交期是多久？”$/);
  assert.equal(p.eval('"qwen" in ovUnavailable'), false, 'the test ends a pause');
  const q = s.log[0];
  assert.equal(q.service, 'dashscope-intl');
  assert.equal(q.authorization, 'Bearer qk');
  assert.equal(q.json.model, 'qwen-mt-flash');
  assert.match(q.json.translation_options.domains, /The seller's business: Valves\..*Tone: friendly, warm and concise\.$/);
  s.script('dashscope-cn', '/compatible-mode/v1/chat/completions', { status: 401, json: { error: { message: 'x' } } });
  r = await run(p, 'testEngine("qwen", "qk", "qwen-mt-lite")');
  assert.equal(r.error.message, 'Qwen-MT API Key 无效（注意：北京地域的 Key 不能用于国际地域，反之亦然）');
  assert.equal(s.log[1].json.model, 'qwen-mt-lite');
  p.close();
});

test('connection test: DeepSeek in two steps, around the cache and the counters', async () => {
  const p = page({ deepseekModel: 'deepseek-v4-pro' });
  let r = await run(p, 'testEngine("deepseek", "dk", "deepseek-chat")');
  assert.match(r.value, /^连接成功：余额 10\.00 CNY（\d+\.\ds）；试译 “\[EN\] 你好”（\d+\.\ds）$/);
  const chat = s.requests('deepseek', '/chat/completions')[0];
  assert.equal(chat.json.model, 'deepseek-flash', 'the model under test, normalised');
  assert.equal(chat.authorization, 'Bearer dk');
  await p.clock.tick(5000);
  assert.equal(p.store.qzebCache, undefined);
  assert.equal(p.store.qzebUsage, undefined);

  s.reset();
  s.script('deepseek', 'GET /user/balance', { json: { is_available: false, balance_infos: [{ currency: 'CNY', total_balance: '0.00' }] } });
  r = await run(p, 'testEngine("other", "dk")');
  assert.match(r.error.message, /^第 1 步通过（\d+\.\ds），但账户余额不足：0\.00 CNY$/);
  assert.equal(s.requests('deepseek', '/chat/completions').length, 0, 'no translation sent');

  s.script('deepseek', 'GET /user/balance', { status: 401, json: {} });
  r = await run(p, 'testEngine("deepseek", "dk")');
  assert.equal(r.error.message, '第 1 步（连接 / 余额）失败：DeepSeek API Key 无效');

  s.script('deepseek', 'GET /user/balance', { json: { balance_infos: [] } });
  s.script('deepseek', 'POST /chat/completions', { status: 402, json: {} });
  r = await run(p, 'testEngine("deepseek", "dk")');
  assert.match(r.error.message, /^第 1 步通过（\d+\.\ds，余额 未知）；第 2 步（试译）失败：DeepSeek 账户余额不足$/);
  p.close();
});

test('DeepSeek stream over the wire: keep-alive lines and small deltas', async () => {
  const { deepseekStream } = require('../standins/deepseek');
  s.script('deepseek', 'POST /chat/completions', { stream: [{ comment: 'keep-alive' }, { wait: 20 }, ...deepseekStream('Olá, tudo bem?', { piece: 1 })] });
  const p = page({});
  const r = await run(p, 'deepseekChat("dk", { model: "deepseek-flash", messages: [] })');
  assert.equal(r.value, 'Olá, tudo bem?');
  assert.equal(s.log[0].json.stream, true);
  p.close();
});

test('DeepSeek stream over the wire: a stalled stream fails after 25 s of silence', async () => {
  const { chunk } = require('../standins/deepseek');
  s.script('deepseek', 'POST /chat/completions', { stream: [{ data: chunk('Hel') }, { stall: true }] });
  const p = page({});
  const r = await run(p, 'deepseekChat("dk", { model: "deepseek-flash", messages: [] })');
  assert.equal(r.error.message, 'DeepSeek 连接卡住（25 秒无数据），可能是网络或代理问题');
  assert.equal(r.error.status, -1);
  p.close();
});

test('429, 429, 200 over the wire', async () => {
  s.script('deepl', 'POST /v2/translate', { status: 429, body: 'slow down' }, { status: 429, body: '' });
  const p = page({ apiKey: 'k' });
  const start = p.clock.now;
  const r = await translate(p, { texts: ['x'], target: 'DE' });
  assert.equal(r.value.results[0].text, '[DE] x');
  assert.equal(s.log.length, 3);
  assert.ok(p.clock.now - start >= 3000);
  p.close();
});
