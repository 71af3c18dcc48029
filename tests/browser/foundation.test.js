'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { launch, openPage, programSecurityPolicy } = require('./support/harness');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const policyServedWith = (url) => new Promise((resolve, reject) => {
  http.get(url, (res) => { res.resume(); resolve(res.headers['content-security-policy']); }).on('error', reject);
});

test('pages run under the program\'s security policy: own scripts only, no inline script, no direct requests', async () => {
  const page = await openPage(browser, '/fixtures/inline-script.html');
  // The policy is the one the program makes (printed by the testing build), not a copy.
  const policy = programSecurityPolicy();
  assert.match(policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/=]+')+; /);
  assert.equal(await policyServedWith(`${page.origin}/popup.html`), policy);
  await page.waitForFunction(() => document.body.hasAttribute('data-fetch'));
  assert.equal(await page.textContent('#out'), 'untouched');
  assert.equal(await page.getAttribute('body', 'data-external'), 'ran');
  assert.equal(await page.getAttribute('body', 'data-fetch'), 'blocked');
  const problems = await page.problems();
  assert.ok(problems.some((p) => /policy: script-src/.test(p)), problems.join('\n'));
  assert.ok(problems.some((p) => /policy: connect-src/.test(p)), problems.join('\n'));
  await page.context().close();
});

test('the foundation scripts load in order without a policy problem and reach the fake bridge', async () => {
  const page = await openPage(browser, '/fixtures/foundation.html', { store: { uiLang: 'zh', apiKey: 'k' } });
  const s = await page.evaluate(() => ovLoadSettings());
  assert.equal(s.apiKey, 'k');
  assert.equal(s.toolbarEnabled, true);
  assert.equal(await page.evaluate(() => ovHotkey({}, 'input')), 'Ctrl+Alt+T');
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});

test('a browser preferring British English gets the English interface and translated markup', async () => {
  const page = await openPage(browser, '/fixtures/foundation.html', { locale: 'en-GB', store: { uiLang: 'auto' } });
  await page.evaluate(() => ovLoadSettings().then(() => ovApplyI18n(document.body)));
  assert.equal(await page.evaluate(() => OV_LANG), 'en');
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.textContent('#cancel'), ' Cancel ');
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Search quick phrases, e.g. lead time, quote');
  assert.equal(await page.getAttribute('#close', 'title'), 'Close');
  assert.equal(await page.title(), 'Orvanta Settings');
  await page.shot('foundation-english');
  await page.context().close();
});

test('the fill-in dialog asks each field once, previews, refuses a blank and submits', async () => {
  const page = await openPage(browser, '/fixtures/foundation.html');
  await page.evaluate(() => {
    window.filled = ovFillPhrase({ key: '报价', text: '{{客户}}您好，{{客户}}，单价 {{价格}}。' });
  });
  const dialog = page.locator('dialog#ov-phrase-vars');
  assert.equal(await dialog.evaluate((d) => d.open && d.matches(':modal')), true);
  assert.equal(await page.locator('#ov-phrase-vars input').count(), 2);
  assert.equal(await page.evaluate(() => document.activeElement.name), '客户');

  await page.keyboard.type('Anna');
  assert.equal(await page.textContent('#ov-phrase-vars .pv-preview'), 'Anna您好，Anna，单价 {{价格}}。');
  await page.shot('fill-in-dialog');

  await page.keyboard.press('Enter');
  assert.equal(await dialog.count(), 1, 'a blank field keeps the dialog open');
  assert.equal(await page.evaluate(() => document.activeElement.name), '价格');

  await page.keyboard.type('  $5 ');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.filled), 'Anna您好，Anna，单价 $5。');
  assert.equal(await dialog.count(), 0);

  await page.evaluate(() => { window.cancelled = ovFillPhrase({ key: 'k', text: 'Hi {{name}}' }); });
  await page.keyboard.type('typed');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.cancelled), null);
  assert.equal(await dialog.count(), 0);
  assert.deepEqual(await page.problems(), []);
  await page.context().close();
});
