'use strict';
// The sync functions on their own: line keys, placement of new lines, the conflict list and
// which accepted entries count.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('./support/loader');

const page = loadScripts(['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'account.js', 'shared/sync-core.js']);
test.after(() => page.close());
const call = (expr) => page.json(expr);

test('line keys', () => {
  const long = 'x'.repeat(200);
  const cases = [
    ['glossary', '  苹果 = apple ', '苹果'],
    ['glossary', '苹果＝apple', '苹果'],
    ['glossary', '=a=b', '=a'],
    ['glossary', 'no sign here', 'no sign here'],
    ['phrase', 'hi | Hello', 'hi'],
    ['phrase', 'hi｜Hello', 'hi'],
    ['company', '地址：上海', '地址'],
    ['company', 'a'.repeat(21) + ': x', 'a'.repeat(21) + ': x'],
    ['company', '\u3000Phone: 123\ufeff', 'Phone'],
    ['glossary', long, 'x'.repeat(190)],
    ['glossary', '😀'.repeat(100), '😀'.repeat(95)],
    ['glossary', '   ', ''],
  ];
  for (const [kind, line, key] of cases) assert.equal(call(`ovLineKey(${JSON.stringify(kind)}, ${JSON.stringify(line)})`), key, line);
  assert.deepEqual(call(`ovParseLines('glossary', 'a=1\\n\\na=2\\r\\nb=3\\na=4').map(l => l.key)`), ['a', 'a#2', 'b', 'a#3']);
});

test('new lines go after their prev hint, or at the end', () => {
  const apply = (text, changes, hints) =>
    call(`ovApplyLines('glossary', ${JSON.stringify(text)}, new Map(${JSON.stringify(changes)}), ${JSON.stringify(hints)}, false)`);
  assert.equal(apply('a=1\n\nc=3', [['b', 'b=2']], [{ key: 'b', prev: 'a' }]), 'a=1\nb=2\n\nc=3');
  assert.equal(apply('a=1\nc=3', [['b', 'b=2'], ['d', 'd=4']], [{ key: 'b', prev: 'zz' }, { key: 'd', prev: 'b' }]), 'a=1\nc=3\nb=2\nd=4');
  assert.equal(apply('a=1\nc=3', [['a', null], ['c', 'c=33']], []), 'c=33');
  assert.equal(apply('', [['a', 'a=1']], []), 'a=1');
});

test('the conflict list keeps what is unresolved and never drops this computer\'s own lost text for room', () => {
  const local = { 'glossary:a': { val: 'a=1' }, 'glossary:b': { val: 'b=x' } };
  const got = call(`ovMergeConflicts(
    [{ id: 'glossary:a', kept: 'a=0', other: 'a=1', from: 'other' }, { id: 'glossary:b', kept: 'b=x', other: 'b=x', from: 'mine' }],
    [{ id: 'glossary:a', kept: 'a=1', other: 'a=9', from: 'mine' }],
    ${JSON.stringify(local)})`);
  assert.deepEqual(got.map((c) => [c.id, c.kept]), [['glossary:a', 'a=1']], 'newer replaces older in place; equal texts leave');
  // 150 entries whose lost text is this computer's and 100 whose lost text came from elsewhere.
  const items = {};
  const list = [];
  for (let i = 0; i < 250; i++) {
    items['glossary:k' + i] = { val: 'k' + i + '=now' };
    list.push({ id: 'glossary:k' + i, kept: 'k' + i + '=now', other: 'k' + i + '=lost', from: i < 100 ? 'mine' : 'other' });
  }
  const capped = call(`ovMergeConflicts(${JSON.stringify(list)}, [], ${JSON.stringify(items)})`);
  assert.equal(capped.length, 200);
  assert.equal(capped.filter((c) => c.from === 'other').length, 150, 'none of this computer\'s lost texts is dropped');
});

test('accepted entries that name no uploaded item are ignored', () => {
  const w = call(`(function () {
    var w = { base: { 'glossary:a': { rev: 1, val: 'a=0' } } };
    var batch = [{ entry: { id: 'glossary:a', kind: 'glossary', key: 'a', val: 'a=1' } }];
    ovSyncAccepted(w, batch, [{ kind: 'glossary', key: 'zz', rev: 99 }, { kind: 'phrase', key: 'a', rev: 98 }, null, { kind: 'glossary', key: 'a', rev: 5 }]);
    return w;
  })()`);
  assert.deepEqual(w.base, { 'glossary:a': { rev: 5, val: 'a=1' } });
});

test('batches: 200 items or 921,600 bytes, an oversize item alone', () => {
  const sizes = call(`ovSyncBatches(Array.from({ length: 450 }, (_, i) => i), (i) => ({ k: i === 300 ? 'x'.repeat(1000000) : 'v' })).map((b) => b.length)`);
  assert.deepEqual(sizes, [200, 100, 1, 149]);
  assert.equal(call(`ovByteLen('a中😀')`), 1 + 3 + 4);
});
