'use strict';
// The popup page: job intake and the job counter, the outgoing translation with preview,
// write-back, undo and language switches, back-translation, term, explain and reply with
// stand-ins for the engine and the AI helpers, tray texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/loader');
const { waitFor } = require('./support/wait');

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject };
}

const result = (text, engine = 'qwen', detected = '', note = '') =>
  ({ results: [{ text, detected }], engine, note });

const COMMANDS = ['popup_layout', 'popup_close', 'set_tray_labels', 'window_ready', 'copy_text', 'remember_lang',
  'replace_selection', 'replace_input', 'undo_replace', 'popup_interactive', 'open_settings_window'];

// Opens the popup with a stand-in engine. `engine(msg, call)` answers each translate request
// (a value or a promise); every request is kept in page.requests with the tone override that
// was in force when it was made.
async function openPopup({ store = {}, invoke = {}, engine } = {}) {
  const answers = {};
  for (const c of COMMANDS) answers[c] = null;
  const page = loadPage('popup', {
    store: Object.assign({ uiLang: 'zh', apiKey: 'k-deepl', qwenKey: 'k-qwen' }, store),
    invoke: Object.assign(answers, invoke),
  });
  await waitFor(() => page.ot.callsOf('window_ready').length === 1, 'window_ready');
  page.requests = [];
  page.window.translate = (msg) => {
    const call = { msg: JSON.parse(JSON.stringify(msg)), override: page.json('OV_OVERRIDE') };
    page.requests.push(call);
    return Promise.resolve(engine ? engine(call.msg, call) : result(`EN(${msg.texts[0]})`));
  };
  return page;
}

const card = (page) => page.document.getElementById('ov-popup');
const q = (page, sel) => card(page).querySelector(sel);
const outText = (page) => { const o = q(page, '.ov-out'); return o ? o.textContent : null; };
const footTexts = (page) => Array.from(card(page).querySelectorAll('.ov-foot button')).map((b) => b.textContent);
const statusText = (page) => {
  const body = q(page, '.ov-body');
  const last = body && body.lastElementChild;
  return last && (last.classList.contains('ov-hint') || last.classList.contains('ov-note')) ? last.textContent : null;
};
const act = (page, name) => q(page, `button[data-act="${name}"]`);
const footButton = (page, text) =>
  Array.from(card(page).querySelectorAll('.ov-foot button')).find((b) => b.textContent === text);

async function run(page, job) {
  page.ot.emit('popup:run', Object.assign({ context: null, app: 'WhatsApp.exe' }, job));
  await page.settle(10);
}

async function click(page, el) {
  assert.ok(el, 'element to click exists');
  el.click();
  await page.settle(10);
}

async function chooseLanguage(page, code) {
  await click(page, act(page, 'target'));
  await click(page, q(page, `.ov-choice[data-lang="${code}"]`));
}

test('start: settings first, then tray texts and window_ready; the empty card shows nothing', async () => {
  const page = await openPopup();
  const cmds = page.ot.calls.map((c) => c.cmd);
  assert.equal(cmds[0], 'store_get');
  assert.ok(cmds.indexOf('set_tray_labels') > 0);
  assert.deepEqual(page.ot.callsOf('window_ready'), [{ label: 'popup' }]);
  assert.equal(card(page).children.length, 0);
  page.close();
});

test('a result that arrives after the job moved on is dropped', async () => {
  const cases = [
    {
      name: 'a second popup:run',
      start: (page) => run(page, { act: 'translate', text: 'first message' }),
      moveOn: (page) => run(page, { act: 'translate', text: 'second message' }),
      dropped: (page) => { assert.equal(outText(page), null); assert.ok(q(page, '.ov-busy'), 'the second job still loads'); },
      next: null,
      shown: 'SECOND',
    },
    {
      name: 'a close',
      start: (page) => run(page, { act: 'translate', text: 'hello' }),
      moveOn: async (page) => {
        await click(page, act(page, 'close'));
        assert.equal(page.ot.callsOf('popup_close').length, 1);
      },
      dropped: (page) => assert.equal(outText(page), null),
      next: (page) => run(page, { act: 'translate', text: 'next' }),
      shown: 'NEXT',
    },
    {
      name: 'going back to the reply draft',
      store: { backTranslate: false, deepseekKey: 'k', companyInfo: 'ACME' },
      start: async (page) => {
        page.window.ovReplyAsk = async () => replyResult();
        page.window.ovReplyTools = () => page.document.createElement('div');
        await run(page, { act: 'reply', text: 'Price?' });
        await click(page, q(page, 'button[data-act="replygo"]'));
        assert.ok(q(page, '.ov-busy'));
      },
      moveOn: async (page) => {
        await click(page, q(page, '.ov-back'));
        q(page, '.ov-ta').value = '改过的草稿';
      },
      dropped: (page) => {
        assert.equal(q(page, '.ov-ta').value, '改过的草稿', 'still on the draft');
        assert.deepEqual(page.ot.callsOf('copy_text'), [], 'nothing copied');
      },
      next: null,
      shown: null,
    },
  ];
  for (const c of cases) {
    const pending = [];
    const page = await openPopup({ store: c.store, engine: () => { const d = deferred(); pending.push(d); return d.promise; } });
    await c.start(page);
    await c.moveOn(page);
    pending[0].resolve(result('LATE', 'deepl'));
    await page.settle(10);
    c.dropped(page);
    if (c.next) await c.next(page);
    if (c.shown) {
      assert.equal(pending.length, 2, c.name);
      pending[1].resolve(result(c.shown, 'deepl'));
      await page.settle(10);
      assert.equal(outText(page), c.shown, `${c.name}: the current job shows its own result`);
    }
    page.close();
  }
});

test('precondition texts are shown as the card error without any request', async () => {
  const cases = [
    { job: { act: 'input_none', text: '' }, store: {}, error: '请先点一下要翻译的输入框，再按 Ctrl+Alt+T' },
    { job: { act: 'input_none', text: '' }, store: { hotkeys: { input: 'Ctrl+Shift+Y' } }, error: '请先点一下要翻译的输入框，再按 Ctrl+Shift+Y' },
    { job: { act: 'input', text: '  \n ', hint: null }, store: {}, error: '输入框是空的' },
    { job: { act: 'translate', text: '' }, store: {}, error: '没有读到选中的文字。请重新选中后再试，或者先按 Ctrl+C 复制。' },
    { job: { act: 'replace', text: '   ' }, store: {}, error: '没有读到选中的文字。请重新选中后再试，或者先按 Ctrl+C 复制。' },
    { job: { act: 'reply', text: null }, store: {}, error: '没有读到选中的文字。请重新选中后再试，或者先按 Ctrl+C 复制。' },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: c.store });
    await run(page, c.job);
    assert.equal(q(page, '.ov-err').textContent, c.error, c.job.act);
    assert.deepEqual(page.requests, []);
    for (const cmd of ['replace_selection', 'replace_input', 'copy_text']) assert.deepEqual(page.ot.callsOf(cmd), []);
    page.close();
  }
});

test('translate of a foreign message: my language, detected name in the title, language remembered', async () => {
  const cases = [
    { detected: 'DE', remembered: [{ lang: 'DE' }], title: '德语 → 简体中文' },
    { detected: 'ZH', remembered: [], title: '简体中文 → 简体中文' },
    { detected: '', remembered: [], title: '原文 → 简体中文' },
  ];
  for (const c of cases) {
    const page = await openPopup({ engine: (m) => result(`ZH(${m.texts[0]})`, 'deepl', c.detected) });
    page.window.ovReplyLang = (code, fallback) => ({ DE: 'DE', ZH: 'ZH-HANS' }[code] || fallback);
    await run(page, { act: 'translate', text: 'Guten Tag' });
    assert.deepEqual(page.requests[0].msg, { texts: ['Guten Tag'], target: 'ZH-HANS', direction: 'incoming' });
    assert.equal(outText(page), 'ZH(Guten Tag)');
    assert.equal(q(page, '.ov-title').textContent, c.title);
    assert.deepEqual(footTexts(page), ['复制']);
    assert.deepEqual(page.ot.callsOf('remember_lang'), c.remembered);
    assert.deepEqual(page.ot.callsOf('replace_selection'), []);
    page.close();
  }
});

test('translate of my own Chinese previews the outgoing translation and waits for 替换', async () => {
  const page = await openPopup({ store: { backTranslate: false } });
  await run(page, { act: 'translate', text: '我们明天发货' });
  assert.deepEqual(page.requests[0].msg, { texts: ['我们明天发货'], target: 'EN-US', direction: 'incoming' });
  assert.equal(outText(page), 'EN(我们明天发货)');
  assert.deepEqual(footTexts(page), ['替换', '复制']);
  assert.deepEqual(page.ot.callsOf('replace_selection'), []);
  await click(page, footButton(page, '替换'));
  assert.deepEqual(page.ot.callsOf('replace_selection'), [{ text: 'EN(我们明天发货)', expected: null }]);
  assert.equal(statusText(page), '已替换。核对回译后自己发送。');
  assert.deepEqual(footTexts(page), ['↩ 原文', '好的', '']);
  page.close();
});

test('check never writes before 替换; after a write a language switch writes again over it', async () => {
  const page = await openPopup({ store: { backTranslate: false }, engine: (m) => result(`${m.target}:${m.texts[0]}`) });
  await run(page, { act: 'check', text: '交期两周' });
  assert.equal(page.requests[0].msg.direction, 'outgoing');
  assert.deepEqual(footTexts(page), ['替换', '']);
  assert.deepEqual(page.ot.callsOf('replace_selection'), []);
  await chooseLanguage(page, 'FR');
  assert.equal(outText(page), 'FR:交期两周');
  assert.deepEqual(page.ot.callsOf('replace_selection'), [], 'still a preview');
  await click(page, footButton(page, '替换'));
  await chooseLanguage(page, 'DE');
  assert.deepEqual(page.ot.callsOf('replace_selection'), [
    { text: 'FR:交期两周', expected: null },
    { text: 'DE:交期两周', expected: 'FR:交期两周' },
  ]);
  page.close();
});

test('replace, the tones and the input job write at once unless a number finding is bad', async () => {
  const jobs = [
    { act: 'replace', text: '单价 5 美元', cmd: 'replace_selection' },
    { act: 'tone_formal', text: '单价 5 美元', cmd: 'replace_selection' },
    { act: 'tone_friendly', text: '单价 5 美元', cmd: 'replace_selection' },
    { act: 'input', text: '单价 5 美元', hint: null, cmd: 'replace_input' },
  ];
  const findings = [
    { check: { bad: [], warn: [] }, writes: true, audit: null },
    { check: { bad: [], warn: [{ kind: 'date', text: '日期要核对' }] }, writes: true, audit: ['请核对译文', '日期要核对'] },
    { check: { bad: [{ kind: 'num', text: '数字对不上' }], warn: [{ kind: 'date', text: '日期要核对' }] }, writes: false,
      audit: ['请核对译文', '数字对不上', '日期要核对'] },
  ];
  for (const job of jobs) {
    for (const f of findings) {
      const page = await openPopup({ store: { backTranslate: false }, engine: () => result('Unit price 50 USD') });
      page.window.ovNumCheck = () => JSON.parse(JSON.stringify(f.check));
      await run(page, job);
      const writes = page.ot.callsOf(job.cmd);
      const label = `${job.act} ${f.check.bad.length} bad`;
      if (f.writes) {
        assert.deepEqual(writes, [{ text: 'Unit price 50 USD', expected: null }], label);
      } else {
        assert.deepEqual(writes, [], label);
        assert.equal(footTexts(page)[0], '替换', label);
      }
      const audit = q(page, '.ov-audit');
      assert.deepEqual(audit ? Array.from(audit.children).map((n) => n.textContent) : null, f.audit, label);
      if (f.audit && f.check.bad.length) assert.equal(audit.children[1].className, 'bad');
      page.close();
    }
  }
});

test('number check is skipped when switched off', async () => {
  const page = await openPopup({ store: { numCheck: false, backTranslate: false } });
  let called = false;
  page.window.ovNumCheck = () => { called = true; return { bad: [{ text: 'x' }], warn: [] }; };
  await run(page, { act: 'replace', text: '5 件' });
  assert.equal(called, false);
  assert.equal(page.ot.callsOf('replace_selection').length, 1);
  page.close();
});

test('the tones travel as a one-shot formality override', async () => {
  const cases = [
    { act: 'tone_formal', override: { formality: 'prefer_more' } },
    { act: 'tone_friendly', override: { formality: 'prefer_less' } },
    { act: 'replace', override: null },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: { backTranslate: false } });
    await run(page, { act: c.act, text: '谢谢您的订单' });
    assert.deepEqual(page.requests[0].override, c.override, c.act);
    assert.equal(page.json('OV_OVERRIDE'), null, 'cleared afterwards');
    page.close();
  }
});

test('undo: an input job writes the original back, a selection job sends Ctrl+Z', async () => {
  const cases = [
    { job: { act: 'input', text: '原来的话', hint: null }, cmd: 'replace_input',
      undo: { cmd: 'replace_input', args: [{ text: '原来的话', expected: 'EN(原来的话)' }] } },
    { job: { act: 'replace', text: '原来的话' }, cmd: 'replace_selection',
      undo: { cmd: 'undo_replace', args: null } },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: { backTranslate: false } });
    await run(page, c.job);
    assert.deepEqual(page.ot.callsOf(c.cmd), [{ text: 'EN(原来的话)', expected: null }]);
    await click(page, footButton(page, '↩ 原文'));
    const calls = page.ot.callsOf(c.undo.cmd);
    if (c.undo.args) assert.deepEqual(calls.slice(calls.length - 1), c.undo.args, c.job.act);
    else assert.equal(calls.length, 1, c.job.act);
    if (c.undo.cmd !== 'undo_replace') assert.deepEqual(page.ot.callsOf('undo_replace'), []);
    assert.equal(statusText(page), '已恢复原文');
    assert.deepEqual(footTexts(page), ['好的', '']);
    // After an undo the job never writes again: a language switch only offers copying.
    const writes = page.ot.calls.filter((x) => x.cmd.startsWith('replace_')).length;
    await chooseLanguage(page, 'DE');
    assert.equal(page.ot.calls.filter((x) => x.cmd.startsWith('replace_')).length, writes);
    assert.deepEqual(footTexts(page), ['复制']);
    page.close();
  }
});

test('a selection undo after a language switch writes the original over the last translation', async () => {
  const page = await openPopup({ store: { backTranslate: false }, engine: (m) => result(`${m.target}:${m.texts[0]}`) });
  await run(page, { act: 'replace', text: '样品免费' });
  await chooseLanguage(page, 'ES');
  await click(page, footButton(page, '↩ 原文'));
  assert.deepEqual(page.ot.callsOf('replace_selection'), [
    { text: 'EN-US:样品免费', expected: null },
    { text: 'ES:样品免费', expected: 'EN-US:样品免费' },
    { text: '样品免费', expected: 'ES:样品免费' },
  ]);
  assert.deepEqual(page.ot.callsOf('undo_replace'), []);
  page.close();
});

test('write errors switch the job to copying with a text for each error', async () => {
  const cases = [
    { error: 'window', status: '翻译期间你切换了窗口，译文没有写入。请点“复制”后自己粘贴。' },
    { error: 'changed', status: '无法确认原来的译文，未改动输入框。请复制后自行粘贴。' },
    { error: 'password', status: '无法自动写入，请点“复制”后自己粘贴：password' },
  ];
  for (const c of cases) {
    const page = await openPopup({
      store: { backTranslate: false },
      invoke: { replace_selection: () => { throw c.error; } },
    });
    await run(page, { act: 'replace', text: '您好' });
    assert.equal(statusText(page), c.status, c.error);
    assert.ok(!q(page, '.ov-body > .ov-note.ok'), 'not shown as success');
    assert.deepEqual(footTexts(page), ['复制']);
    assert.equal(footButton(page, '复制').className, 'btn primary');
    await click(page, footButton(page, '复制'));
    assert.deepEqual(page.ot.callsOf('copy_text'), [{ text: 'EN(您好)' }]);
    assert.equal(statusText(page), '已复制');
    // The job stays copy-only for later language switches.
    await chooseLanguage(page, 'DE');
    assert.equal(page.ot.callsOf('replace_selection').length, 1);
    assert.deepEqual(footTexts(page), ['复制']);
    page.close();
  }
});

test('recentTargets keeps at most four hand-picked codes, newest first, without duplicates', async () => {
  const page = await openPopup({ store: { backTranslate: false } });
  await run(page, { act: 'check', text: '价格不变' });
  for (const code of ['DE', 'FR', 'DE', 'JA', 'KO', 'IT']) await chooseLanguage(page, code);
  assert.deepEqual(page.store.recentTargets, ['IT', 'KO', 'JA', 'DE']);
  assert.deepEqual(page.requests.map((r) => r.msg.target), ['EN-US', 'DE', 'FR', 'DE', 'JA', 'KO', 'IT']);
  page.close();
});

test('choosing the selected language only closes the page, unless the card shows an error', async () => {
  let failNext = false;
  const page = await openPopup({
    store: { backTranslate: false },
    engine: (m) => (failNext ? Promise.reject(new Error('network down')) : result(`${m.target}:${m.texts[0]}`)),
  });
  await run(page, { act: 'check', text: '价格不变' });
  await chooseLanguage(page, 'EN-US');
  assert.equal(page.requests.length, 1);
  assert.equal(q(page, '.ov-choice'), null, 'page closed');
  assert.equal(outText(page), 'EN-US:价格不变');

  // A failed first translation shows its error; then the same language is tried again.
  failNext = true;
  await run(page, { act: 'check', text: '价格不变' });
  assert.equal(q(page, '.ov-err').textContent, 'network down');
  failNext = false;
  await chooseLanguage(page, 'EN-US');
  assert.equal(page.requests.length, 3);
  assert.equal(outText(page), 'EN-US:价格不变');
  page.close();
});

test('a failed language switch keeps the previous result and says so', async () => {
  const page = await openPopup({
    store: { backTranslate: false },
    engine: (m) => (m.target === 'TH' ? Promise.reject(new Error('Qwen 出错')) : result(`${m.target}:${m.texts[0]}`)),
  });
  await run(page, { act: 'replace', text: '明天发货' });
  await chooseLanguage(page, 'TH');
  assert.equal(outText(page), 'EN-US:明天发货');
  assert.equal(q(page, '.ov-body > .ov-note').textContent, '未能译成泰语。Qwen 出错');
  assert.equal(act(page, 'target').textContent, '英语（美式）');
  assert.deepEqual(footTexts(page), ['↩ 原文', '好的', '']);
  page.close();
});

test('the language page: order, marks, AI-only languages, and the input job that picks first', async () => {
  const page = await openPopup({
    store: { backTranslate: false, pickBeforeTranslate: true, recentTargets: ['JA', 'DE'], outgoingTarget: 'ES', qwenKey: '' },
  });
  await run(page, { act: 'input', text: '您好', hint: 'FR' });
  assert.deepEqual(page.requests, [], 'nothing translated before the choice');
  assert.equal(q(page, '.ov-back'), null, 'the first page has no back button');
  assert.ok(q(page, '.ov-head').classList.contains('ov-picking'));
  const grids = card(page).querySelectorAll('.ov-lang-grid');
  const codes = (g) => Array.from(g.querySelectorAll('.ov-choice')).map((b) => b.dataset.lang);
  assert.deepEqual(codes(grids[0]).slice(0, 5), ['FR', 'JA', 'DE', 'ES', 'ZH-HANS']);
  assert.equal(codes(grids[1])[0], 'BN');
  assert.equal(q(page, '.ov-choice[data-lang="FR"] .ov-mark').textContent, '建议');
  assert.equal(q(page, '.ov-choice[data-lang="ES"] .ov-mark').textContent, '默认');
  assert.equal(q(page, '.ov-choice[data-lang="JA"] .ov-mark'), null);
  assert.ok(Array.from(grids[1].querySelectorAll('.ov-choice')).every((b) => b.disabled), 'no Qwen-MT or DeepSeek key');
  assert.equal(card(page).querySelectorAll('.ov-choice.on').length, 0);

  await click(page, q(page, '.ov-choice[data-lang="DE"]'));
  assert.deepEqual(page.requests[0].msg, { texts: ['您好'], target: 'DE', direction: 'outgoing' });
  // The original box text is the expected text of the first write.
  assert.deepEqual(page.ot.callsOf('replace_input'), [{ text: 'EN(您好)', expected: '您好' }]);
  page.close();
});

test('popup:click clicks the button under the point; a disabled choice does nothing', async () => {
  const page = await openPopup({ store: { backTranslate: false, qwenKey: '' } });
  await run(page, { act: 'check', text: '您好' });
  let hit = null;
  page.document.elementFromPoint = () => hit;
  hit = act(page, 'target');
  page.ot.emit('popup:click', { x: 5, y: 5 });
  await page.settle(10);
  hit = q(page, '.ov-choice[data-lang="TH"]');
  page.ot.emit('popup:click', { x: 5, y: 5 });
  await page.settle(10);
  assert.equal(page.requests.length, 1);
  assert.ok(q(page, '.ov-choice'), 'still on the language page');
  hit = q(page, '.ov-choice[data-lang="KO"]');
  page.ot.emit('popup:click', { x: 5, y: 5 });
  await page.settle(10);
  assert.equal(page.requests[1].msg.target, 'KO');
  // The source line folds open and closed.
  hit = q(page, '.ov-src-text');
  page.ot.emit('popup:click', { x: 5, y: 5 });
  assert.ok(q(page, '.ov-src').classList.contains('open'));
  page.close();
});

test('back-translation: shown for a foreign target, closed with ×, a late result is dropped', async () => {
  const backs = [];
  const page = await openPopup({
    engine: (m) => {
      if (m.source) { const d = deferred(); backs.push({ m, d }); return d.promise; }
      return result(`DE:${m.texts[0]}`, 'qwen');
    },
  });
  await run(page, { act: 'check', text: '质量很好', context: null });
  await chooseLanguage(page, 'DE');
  assert.equal(backs.length, 2);
  assert.deepEqual(backs[1].m, { type: 'translate', texts: ['DE:质量很好'], target: 'ZH-HANS', direction: 'incoming', engine: 'deepl', source: 'DE' });
  backs[1].d.resolve(result('质量很好。', 'deepl'));
  await page.settle(10);
  assert.equal(q(page, '#qzeb-back .bt-text').textContent, '质量很好。');
  assert.equal(q(page, '#qzeb-back .bt-label').textContent, '回译·DeepL：');
  backs[0].d.resolve(result('STALE', 'deepl'));
  await page.settle(10);
  assert.equal(q(page, '#qzeb-back .bt-text').textContent, '质量很好。');

  await click(page, act(page, 'reback'));
  assert.ok(q(page, '#qzeb-back').classList.contains('loading'));
  await click(page, act(page, 'noback'));
  backs[2].d.reject(new Error('late'));
  await page.settle(10);
  assert.equal(q(page, '#qzeb-back'), null);
  page.close();
});

test('no back-translation into my own language or when switched off', async () => {
  const cases = [
    { store: { backTranslate: true }, target: 'ZH-HANT' },
    { store: { backTranslate: false }, target: 'DE' },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: c.store });
    await run(page, { act: 'check', text: '谢谢' });
    const before = page.requests.length;
    await chooseLanguage(page, c.target);
    assert.equal(page.requests.length, before + 1);
    assert.equal(q(page, '#qzeb-back'), null);
    page.close();
  }
});

test('the engine menu lists the engines with a key and translates again with the chosen one', async () => {
  const page = await openPopup({ store: { deepseekKey: 'k-ds' }, engine: (m) => result(`ZH:${m.texts[0]}`, m.engine || 'deepl') });
  let menu = null;
  page.window.ovMenu = (anchor, items, onPick) => { menu = { items: JSON.parse(JSON.stringify(items)), onPick }; };
  await run(page, { act: 'translate', text: 'Good morning' });
  await click(page, act(page, 'swap'));
  assert.deepEqual(menu.items.map((i) => [i.label, i.value, i.checked, i.note]), [
    ['DeepL', 'deepl', true, '速度快'], ['Qwen-MT', 'qwen', false, '专业翻译'], ['DeepSeek', 'deepseek', false, '懂上下文'],
  ]);
  menu.onPick('deepl');
  await page.settle(10);
  assert.equal(page.requests.length, 1);
  menu.onPick('deepseek');
  await page.settle(10);
  assert.equal(page.requests[1].msg.engine, 'deepseek');
  assert.equal(q(page, '.chip').className.split(' ').pop(), 'deepseek');
  page.close();
});

test('texts from services and the user go in as text, never as markup', async () => {
  const evil = '<img src=x onerror="window.hacked=1"><b>bold</b>';
  const page = await openPopup({ engine: () => result(evil, 'deepl', '', '<i>note</i>') });
  page.window.ovExplain = async () => evil;
  await run(page, { act: 'translate', text: evil });
  assert.equal(outText(page), evil);
  assert.equal(q(page, '.ov-src-text').textContent, evil);
  assert.equal(q(page, '.ov-body > .ov-note').textContent, '<i>note</i>');
  await run(page, { act: 'explain', text: evil });
  assert.equal(outText(page), evil);
  page.window.translate = () => Promise.reject(new Error(evil));
  await run(page, { act: 'translate', text: 'x' });
  assert.equal(q(page, '.ov-err').textContent, evil);
  assert.equal(card(page).querySelector('img, b, i'), null);
  page.close();
});

test('explain shows the plain explanation with the DeepSeek chip', async () => {
  const page = await openPopup();
  const seen = [];
  page.window.ovExplain = async (text, s) => { seen.push([text, s.apiKey]); return 'MCCB 是塑壳断路器。'; };
  await run(page, { act: 'explain', text: 'MCCB' });
  assert.deepEqual(seen, [['MCCB', 'k-deepl']]);
  assert.equal(q(page, '.ov-title').textContent, '解释 · DeepSeek');
  assert.ok(q(page, '.ov-out').classList.contains('ov-plain'));
  assert.equal(outText(page), 'MCCB 是塑壳断路器。');
  assert.equal(q(page, '.chip').textContent, 'DS');
  page.window.ovExplain = async () => { throw new Error('“解释”使用 DeepSeek，请先在设置里填写 DeepSeek API Key'); };
  await run(page, { act: 'explain', text: 'MCCB' });
  assert.equal(q(page, '.ov-err').textContent, '“解释”使用 DeepSeek，请先在设置里填写 DeepSeek API Key');
  page.close();
});

test('term: suggestion, save appends one line, sources that would read back wrong are refused', async () => {
  const long = 'A'.repeat(90);
  const cases = [
    { text: '  MCCB  ', source: 'MCCB', rendering: '塑壳断路器', saved: 'old = 旧\nMCCB = 塑壳断路器' },
    { text: long, source: 'A'.repeat(80), rendering: 'x', saved: `old = 旧\n${'A'.repeat(80)} = x` },
    { text: 'MCCB', source: '型号：MCCB', rendering: 'model', status: '原文里不能有 =、→、->、：或制表符，请改一下再保存' },
    { text: 'MCCB', source: 'a=b', rendering: 'x', status: '原文里不能有 =、→、->、：或制表符，请改一下再保存' },
    { text: 'MCCB', source: 'MCCB', rendering: 'a | b', status: '译法里不能有 |，请改一下再保存' },
    // A rendering that begins like a language tag would read back for that "language" only.
    { text: '离岸价', source: '离岸价', rendering: 'FOB: Free On Board',
      status: '译法开头的“FOB:”会被当成语言代码（像 en: 那样），翻译时用不上。请改一下写法再保存，比如去掉冒号' },
    { text: '离岸价', source: '离岸价', rendering: 'en-GB：free on board',
      status: '译法开头的“en-GB：”会被当成语言代码（像 en: 那样），翻译时用不上。请改一下写法再保存，比如去掉冒号' },
    { text: '离岸价', source: '离岸价', rendering: 'Free On Board: FOB', saved: 'old = 旧\n离岸价 = Free On Board: FOB' },
    { text: 'MCCB', source: 'MCCB', rendering: '  ', status: '原文和译法都要填写' },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: { glossary: 'old = 旧\n\n  ' }, engine: () => result('塑壳断路器', 'deepl') });
    await run(page, { act: 'term', text: c.text });
    const inputs = card(page).querySelectorAll('.ov-field input');
    assert.equal(inputs[0].value, c.text.trim().slice(0, 80));
    assert.equal(inputs[1].value, '塑壳断路器');
    assert.deepEqual(page.ot.callsOf('popup_interactive'), [{ on: true }]);
    inputs[0].value = c.source;
    inputs[1].value = c.rendering;
    await click(page, footButton(page, '保存到术语表'));
    if (c.saved) {
      assert.equal(page.store.glossary, c.saved);
      assert.equal(outText(page), c.saved.split('\n').pop());
      assert.equal(q(page, '.ov-note.ok').textContent, '已加入术语表，Qwen-MT 和 DeepSeek 翻译时会用这个译法');
      assert.deepEqual(footTexts(page), ['完成', '']);
      assert.deepEqual(page.ot.callsOf('popup_interactive'), [{ on: true }, { on: false }]);
    } else {
      assert.equal(page.store.glossary, 'old = 旧\n\n  ', 'nothing saved');
      assert.equal(statusText(page), c.status);
      assert.equal(card(page).querySelectorAll('.ov-field input')[0].value, c.source, 'the form keeps the input');
    }
    page.close();
  }
});

test('term: a refusal reads in English; a save the store rejects keeps the form and claims nothing', async () => {
  let storeDown = true;
  const page = await openPopup({ store: { uiLang: 'en', glossary: 'old = 旧' }, engine: () => result('FOB: Free On Board', 'deepl') });
  page.ot.answer('store_set', (args) => {
    if (storeDown) throw 'settings.json: No space left on device';
    page.store.glossary = args.patch.glossary;
    return null;
  });
  await run(page, { act: 'term', text: '离岸价' });
  await click(page, footButton(page, 'Save to glossary'));
  assert.equal(statusText(page),
    'A translation that starts with “FOB:” reads as a language code (like en:), so no engine would use it. Change it, for example drop the colon, then save');
  assert.deepEqual(page.ot.callsOf('store_set'), [], 'nothing written');

  const inputs = card(page).querySelectorAll('.ov-field input');
  inputs[1].value = 'FOB (Free On Board)';
  await click(page, footButton(page, 'Save to glossary'));
  assert.equal(page.ot.callsOf('store_set').length, 1);
  assert.equal(page.store.glossary, 'old = 旧');
  assert.equal(q(page, '.ov-err').textContent, 'settings.json: No space left on device');
  assert.equal(q(page, '.ov-note.ok'), null, 'no "added" note');
  assert.ok(q(page, '.ov-field input'), 'the form stays for another try');
  assert.deepEqual(page.ot.callsOf('popup_interactive'), [{ on: true }], 'still interactive');

  storeDown = false;
  await click(page, footButton(page, 'Save to glossary'));
  assert.equal(page.store.glossary, 'old = 旧\n离岸价 = FOB (Free On Board)');
  assert.equal(q(page, '.ov-err'), null, 'the earlier error is gone');
  assert.equal(outText(page), '离岸价 = FOB (Free On Board)');
  assert.equal(q(page, '.ov-note.ok').textContent, 'Added to the glossary. Qwen-MT and DeepSeek will use this translation');
  page.close();
});

test('a term whose suggestion fails still opens the form with an empty rendering', async () => {
  const page = await openPopup({ engine: () => Promise.reject(new Error('down')) });
  await run(page, { act: 'term', text: 'FOB' });
  const inputs = card(page).querySelectorAll('.ov-field input');
  assert.equal(inputs[1].value, '');
  assert.equal(inputs[1].placeholder, '译法');
  assert.equal(q(page, '.ov-err'), null);
  page.close();
});

function replyResult(over = {}) {
  return Object.assign({ lang: 'DE', summary: '要报价', missing: ['数量'], draft: '您好，报价如下。', confirm: ['交期'], questions: [] }, over);
}

test('reply: only ticked messages are sent; none ticked asks for one and sends nothing', async () => {
  const page = await openPopup({ store: { backTranslate: false, deepseekKey: 'k' } });
  const asked = [];
  page.window.ovReplyAsk = async (messages, s, options) => { asked.push(JSON.parse(JSON.stringify({ messages, options }))); return replyResult(); };
  page.window.ovReplyTools = () => page.document.createElement('div');
  await run(page, { act: 'reply', text: 'unused', context: [
    { text: 'Price?', side: 'customer', checked: true, group: 1, ago: 10 },
    { text: 'Sure', side: 'us', checked: false, group: 1, ago: 5 },
  ] });
  assert.deepEqual(asked, [{ messages: [{ who: 'customer', text: 'Price?' }], options: { review: true } }]);
  assert.equal(q(page, '.ov-title').textContent, '帮我回 · 德语客户');
  assert.equal(q(page, '.ov-ta').value, '您好，报价如下。');
  assert.deepEqual(page.ot.callsOf('popup_interactive'), [{ on: true }]);
  assert.deepEqual(page.ot.callsOf('remember_lang'), [{ lang: 'DE' }]);

  // Untick the only ticked message on the picker page and redraft.
  await click(page, q(page, '.ov-ctx-row'));
  const rows = card(page).querySelectorAll('.ov-ctx .row');
  await click(page, rows[0]);
  await click(page, q(page, 'button[data-act="ctxredo"]'));
  assert.equal(asked.length, 1, 'nothing sent');
  assert.equal(statusText(page), '至少勾选一条消息');
  // Tick the second one instead.
  await click(page, card(page).querySelectorAll('.ov-ctx .row')[1]);
  await click(page, q(page, 'button[data-act="ctxredo"]'));
  assert.deepEqual(asked[1].messages, [{ who: 'us', text: 'Sure' }]);
  page.close();
});

test('reply: the draft is translated and copied, never written; a placeholder warns once; bad numbers stop the copy', async () => {
  const page = await openPopup({ store: { backTranslate: false, deepseekKey: 'k', companyInfo: 'ACME' },
    engine: (m) => result(`DE:${m.texts[0]}`, 'deepseek') });
  page.window.ovReplyAsk = async () => replyResult({ draft: '价格【待确认：单价】' });
  page.window.ovHasPlaceholder = (t) => t.includes('【待确认');
  page.window.ovReplyTools = () => page.document.createElement('div');
  await run(page, { act: 'reply', text: 'Price?' });
  const go = () => q(page, 'button[data-act="replygo"]');
  assert.equal(go().textContent, '译成德语并复制');
  await click(page, go());
  assert.equal(statusText(page), '草稿里还有【待确认】没有填写，确认不用改的话再点一次');
  assert.ok(q(page, '.ov-ta').classList.contains('shake'));
  assert.equal(page.requests.length, 0);
  await click(page, go());
  assert.deepEqual(page.requests[0].msg, { texts: ['价格【待确认：单价】'], target: 'DE', direction: 'outgoing' });
  assert.deepEqual(page.ot.callsOf('copy_text'), [{ text: 'DE:价格【待确认：单价】' }]);
  assert.equal(statusText(page), '译文已复制：点进输入框按 Ctrl+V 粘贴，核对后自己发送');
  assert.equal(q(page, '.ov-title').textContent, '已复制德语译文');
  assert.deepEqual(page.ot.callsOf('replace_selection'), []);

  // Back to the draft, a bad number finding: shown for checking, nothing copied.
  await click(page, q(page, '.ov-back'));
  assert.ok(q(page, '.ov-ta'));
  page.window.ovNumCheck = () => ({ bad: [{ text: '数字对不上' }], warn: [] });
  await click(page, go());
  assert.equal(page.ot.callsOf('copy_text').length, 1);
  assert.equal(q(page, '.ov-title').textContent, '请核对译文');
  assert.deepEqual(footTexts(page), ['复制']);
  page.close();
});

test('reply without company details points to the company page', async () => {
  const page = await openPopup({ store: { deepseekKey: 'k' } });
  page.window.ovReplyAsk = async () => replyResult({ confirm: [] });
  await run(page, { act: 'reply', text: 'Price?' });
  const hint = Array.from(card(page).querySelectorAll('.ov-hint')).find((h) => h.textContent.startsWith('还没填'));
  assert.ok(hint);
  await click(page, hint.querySelector('button'));
  assert.deepEqual(page.ot.callsOf('open_settings_window'), [{ page: 'company' }]);
  const confirm = Array.from(card(page).querySelectorAll('.ov-field > .ov-note'));
  assert.ok(confirm.every((n) => n.hidden), 'an empty confirm list is hidden');
  page.close();
});

test('tray texts follow the update record and the interface language; the open card switches language', async () => {
  const page = await openPopup();
  assert.deepEqual(page.ot.callsOf('set_tray_labels')[0], { labels: {
    toggle: '启用划词工具栏', settings: '设置…', quit: '退出', tooltip: 'Orvanta：选中文字即可翻译' } });
  page.window.ovDeskReadUpdate = async () => ({ ovDeskUpdate: { latest: '0.4.0', hasNew: true } });
  await page.eval('OV_STORE.set({ ovDeskUpdate: { latest: "0.4.0" } })');
  await waitFor(() => page.ot.callsOf('set_tray_labels').length === 2, 'second labels');
  assert.deepEqual(page.ot.callsOf('set_tray_labels')[1].labels, {
    toggle: '启用划词工具栏', settings: '设置…（有新版本 v0.4.0）', quit: '退出', tooltip: 'Orvanta：有新版本 v0.4.0，在设置 → 关于里下载' });

  await run(page, { act: 'check', text: '您好' });
  assert.equal(footTexts(page)[0], '替换');
  await page.eval('OV_STORE.set({ uiLang: "en" })');
  await waitFor(() => page.ot.callsOf('set_tray_labels').length === 3, 'English labels');
  assert.equal(page.ot.callsOf('set_tray_labels')[2].labels.quit, 'Quit');
  assert.equal(footTexts(page)[0], 'Replace');
  assert.equal(q(page, '.x').title, 'Close');
  page.close();
});

test('an open card follows a language switch at once, texts made at display time included', async () => {
  const noteText = (page) => { const n = q(page, '.ov-body > .ov-note:not(.ok)'); return n && n.textContent; };
  const failing = (message) => () => Promise.reject(new Error(message));
  const cases = [
    {
      name: 'write error',
      invoke: { replace_selection: () => { throw 'window'; } },
      start: (page) => run(page, { act: 'replace', text: '您好' }),
      read: statusText,
      zh: '翻译期间你切换了窗口，译文没有写入。请点“复制”后自己粘贴。',
      en: 'You switched windows during the translation, so it was not written. Click “Copy” and paste it yourself.',
    },
    {
      name: 'failed language switch',
      start: async (page) => {
        await run(page, { act: 'check', text: '您好' });
        page.window.translate = failing('DeepL API Key 无效');
        await chooseLanguage(page, 'DE');
      },
      read: noteText,
      zh: '未能译成德语。DeepL API Key 无效',
      en: "Couldn't translate into German. Invalid DeepL API key",
    },
    {
      name: 'fallback note with an engine error inside',
      engine: () => result('Hello', 'qwen', '', 'DeepL 出错（DeepL API Key 无效），已改用 Qwen-MT'),
      start: (page) => run(page, { act: 'check', text: '您好' }),
      read: noteText,
      zh: 'DeepL 出错（DeepL API Key 无效），已改用 Qwen-MT',
      en: 'DeepL failed (Invalid DeepL API key), used Qwen-MT instead',
    },
    {
      name: 'engine error',
      engine: failing('DeepL 返回错误 503'),
      start: (page) => run(page, { act: 'translate', text: 'Hello' }),
      read: (page) => q(page, '.ov-err').textContent,
      zh: 'DeepL 返回错误 503',
      en: 'DeepL error 503',
    },
    {
      name: 'precondition error',
      start: (page) => run(page, { act: 'input_none', text: '' }),
      read: (page) => q(page, '.ov-err').textContent,
      zh: '请先点一下要翻译的输入框，再按 Ctrl+Alt+T',
      en: 'Click the input box you want to translate first, then press Ctrl+Alt+T',
    },
    {
      name: 'term form',
      start: (page) => run(page, { act: 'term', text: 'MCCB' }),
      read: (page) => Array.from(card(page).querySelectorAll('.ov-field label')).map((l) => l.textContent)
        .concat(card(page).querySelectorAll('.ov-field input')[1].placeholder).join('|'),
      zh: '原文|译法|译法',
      en: 'Source|Translation|Translation',
    },
    {
      name: 'reply draft with its coach',
      store: { deepseekKey: 'k', companyInfo: 'ACME' },
      start: async (page) => {
        page.window.ovReplyAsk = async () => replyResult();
        await run(page, { act: 'reply', text: 'Precio?' });
        q(page, '.ov-ta').value = '改过的草稿';
      },
      read: (page) => [q(page, '.ov-field > label').textContent, q(page, 'button[data-act="replygo"]').textContent,
        q(page, '.ov-coach-update').textContent, q(page, '.ov-ta').value].join('|'),
      zh: '中文草稿（可以直接修改）|译成德语并复制|更新草稿|改过的草稿',
      en: 'Draft (you can edit it)|Translate into German and copy|Update draft|改过的草稿',
    },
  ];
  for (const c of cases) {
    const page = await openPopup({ store: Object.assign({ backTranslate: false }, c.store), invoke: c.invoke, engine: c.engine });
    await c.start(page);
    assert.equal(c.read(page), c.zh, c.name);
    for (const [lang, want] of [['en', c.en], ['zh', c.zh]]) {
      await page.eval(`OV_STORE.set({ uiLang: ${JSON.stringify(lang)} })`);
      await waitFor(() => page.json('OV_LANG') === lang && page.ot.callsOf('set_tray_labels').length >= (lang === 'en' ? 2 : 3),
        `the card re-rendered in ${lang}`);
      await page.settle(10);
      assert.equal(c.read(page), want, `${c.name} in ${lang}`);
    }
    page.close();
  }
});

test('a clipboard that cannot be written keeps the result and says so', async () => {
  const page = await openPopup({ invoke: { copy_text: () => { throw 'clipboard'; } } });
  await run(page, { act: 'translate', text: 'Hello' });
  await click(page, footButton(page, '复制'));
  assert.equal(outText(page), 'EN(Hello)');
  assert.equal(statusText(page), '没能复制到剪贴板，请再试一次');
  assert.equal(q(page, '.ov-err'), null);

  page.window.ovReplyAsk = async () => replyResult();
  await run(page, { act: 'reply', text: 'Price?' });
  await click(page, q(page, 'button[data-act="replygo"]'));
  assert.equal(outText(page), 'EN(您好，报价如下。)');
  assert.equal(statusText(page), '没能复制到剪贴板，请再试一次');
  assert.deepEqual(footTexts(page), ['复制']);
  page.close();
});
