'use strict';
const test = require('node:test');
const assert = require('node:assert');

test('node test runner is wired', () => {
  assert.strictEqual(typeof structuredClone, 'function');
});
