'use strict';
// The style sheets of the desktop pages use the tokens of theme.css; a misspelt token silently
// falls back to nothing, so every token used anywhere in ui/ must be one the theme defines (or
// one the sheet defines itself, or one used with a fallback value).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { UI_DIR } = require('./support/loader');

const THEME = fs.readFileSync(path.join(UI_DIR, 'theme.css'), 'utf8');

function block(css, selector) {
  const start = css.indexOf(`${selector} {`);
  assert.ok(start >= 0, `${selector} block`);
  return css.slice(start, css.indexOf('}', start));
}

const declared = (css) => new Set([...css.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));
// A use with a fallback (var(--x, 29px)) is meant to work without the token.
const used = (css) => new Set([...css.matchAll(/var\(\s*(--[\w-]+)\s*\)/g)].map((m) => m[1]));

function sheets() {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.name.endsWith('.css')) out.push(p);
    }
  };
  walk(UI_DIR);
  return out;
}

test('the dark set only redefines tokens of the light set and declares the dark scheme', () => {
  const light = block(THEME, ':root');
  const dark = block(THEME, ':root.dark');
  const lightTokens = declared(light);
  const extra = [...declared(dark)].filter((t) => !lightTokens.has(t));
  assert.deepEqual(extra, []);
  assert.match(light, /color-scheme:\s*light/);
  assert.match(dark, /color-scheme:\s*dark/);
});

test('every token used by a style sheet of the pages is defined', () => {
  const theme = declared(THEME);
  const problems = [];
  for (const file of sheets()) {
    const css = fs.readFileSync(file, 'utf8');
    const own = declared(css);
    for (const t of used(css)) if (!theme.has(t) && !own.has(t)) problems.push(`${path.relative(UI_DIR, file)}: ${t}`);
  }
  assert.deepEqual(problems, []);
});

test('reduced motion shortens every transition and animation', () => {
  const start = THEME.indexOf('@media (prefers-reduced-motion: reduce)');
  assert.ok(start >= 0);
  const rule = THEME.slice(start, THEME.indexOf('}\n}', start));
  assert.match(rule, /animation-duration:\s*1ms\s*!important/);
  assert.match(rule, /transition-duration:\s*1ms\s*!important/);
});
