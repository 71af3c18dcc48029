'use strict';
// The account page against the account stand-in: the four-step sign-in with the code from
// the stand-in's log, the device list, the two-step deletion, and how the sheets close.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startStandins } = require('../standins/server');
const { accountPage, signIn } = require('./account-support/account-page');

// The settings window's own markup, without its scripts: the account page is tested in the
// page it ships in, so an id the page loses fails here.
const MARKUP = fs.readFileSync(path.join(__dirname, '../../ui/settings.html'), 'utf8')
  .replace(/^[\s\S]*?<body[^>]*>/, '').replace(/<\/body>[\s\S]*$/, '').replace(/<script[^>]*><\/script>/g, '');
const SCRIPTS = ['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'icons.js', 'account.js',
  'shared/sync-core.js', 'sync-ui.js', 'account-page.js'];
const HTML = '<!DOCTYPE html><html lang="zh-CN"><head><meta charset="UTF-8"><title>Orvanta 设置</title></head><body>' + MARKUP + '</body></html>';

async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 10));
  }
}

function page(s, store) {
  const p = accountPage(s, { scripts: SCRIPTS, store, before: (pg) => { pg.window.document.documentElement.innerHTML = HTML.replace(/^.*?<html[^>]*>/s, '').replace(/<\/html>$/, ''); } });
  p.$ = (id) => p.document.getElementById(id);
  p.type = (el, value) => {
    el.value = value;
    el.dispatchEvent(new p.window.Event('input', { bubbles: true }));
  };
  p.click = (el) => el.dispatchEvent(new p.window.MouseEvent('click', { bubbles: true }));
  p.toast = () => (p.$('ov-toast') ? p.$('ov-toast').textContent : '');
  return p;
}

function codeFor(s, email) {
  const r = s.log.filter((x) => x.note && x.note.email === email).pop();
  return r && r.note.code;
}

function paste(p, text) {
  const ev = new p.window.Event('paste', { bubbles: true, cancelable: true });
  ev.clipboardData = { getData: () => text };
  p.document.querySelector('#loginCode input').dispatchEvent(ev);
}

test('account page flows against the stand-in', async (t) => {
  const s = await startStandins();
  t.after(() => s.close());

  await t.test('sign in with the code from the log, consent, sync question, devices', async () => {
    const p = page(s, { glossary: 'a=1' });
    await p.eval('ovAccountPage.ready');
    assert.equal(p.$('acctNavTitle').textContent, '登录');
    p.click(p.$('loginOpen'));
    assert.equal(p.$('sheetScrim').hidden, false);
    assert.equal(p.$('loginSend').disabled, true);
    p.type(p.$('loginEmail'), ' Lin@Example.com ');
    assert.equal(p.$('loginSend').disabled, false);
    p.click(p.$('loginSend'));
    await until('the code step', () => !p.document.querySelectorAll('.step-pg')[1].hidden);
    assert.equal(p.$('loginEmailShow').textContent, 'lin@example.com');
    assert.match(p.$('loginResend').textContent, /^60 秒后可以重新发送$/);
    // Five digits send nothing; a wrong code shakes and says how many tries are left.
    const code = codeFor(s, 'lin@example.com');
    paste(p, '12345');
    await p.settle();
    assert.equal(s.requests('account', '/v1/auth/email/verify').length, 0);
    const wrong = code === '000000' ? '111111' : '000000';
    paste(p, wrong);
    await until('the wrong-code message', () => p.$('loginCodeErr').textContent);
    assert.equal(p.$('loginCodeErr').textContent, 'Wrong code，还能试 4 次');
    assert.ok(p.$('loginCode').classList.contains('shake'));
    await until('the cells emptied', () => p.document.querySelector('#loginCode input').value === '' && !p.document.querySelector('#loginCode input').disabled);
    paste(p, code.split('').join(' '));
    await until('the consent step', () => !p.document.querySelectorAll('.step-pg')[2].hidden);
    assert.equal(p.$('loginAgree').disabled, true);
    p.$('ckTerms').checked = true;
    p.$('ckTerms').dispatchEvent(new p.window.Event('change'));
    assert.equal(p.$('loginAgree').disabled, true);
    p.$('ckCross').checked = true;
    p.$('ckCross').dispatchEvent(new p.window.Event('change'));
    assert.equal(p.$('agCross').classList.contains('on'), true);
    p.click(p.$('loginAgree'));
    await until('the sync question', () => !p.$('loginSyncAsk').hidden);
    assert.equal(p.$('loginDone').hidden, true);
    assert.equal(p.$('loginSyncAsk').querySelector('.sa-title').textContent, '把这台电脑上的数据加到账号里？');
    assert.match(p.$('loginSyncAsk').querySelector('.sa-text').textContent, /1 条术语、10 条快捷话术/);
    p.click(p.$('loginSyncAsk').querySelector('.sa-yes'));
    await until('the sheet closed', () => p.$('sheetScrim').hidden);
    assert.equal(p.store.ovSyncOn, true);
    assert.ok(p.ot.emitted.some((e) => e.event === 'sync:now'));
    assert.equal(p.toast(), '✓已登录，正在同步…');
    await until('this computer among the devices', () => p.$('devList').textContent.includes('这台电脑'));
    assert.equal(p.$('acctEmail').textContent, 'lin@example.com');
    assert.equal(p.$('acctNavTitle').textContent, 'lin@example.com');
    assert.match(p.$('devList').textContent, /Linux 桌面版/);
    p.close();
  });

  await t.test('another device signs out in two steps; deletion arms until the sheet closes', async () => {
    const other = accountPage(s, {});
    await other.eval('ovLoginStart("lin@example.com")');
    await other.eval(`ovLoginVerify("lin@example.com", "${codeFor(s, 'lin@example.com')}", false)`);
    other.close();
    // A device whose name is markup is shown as text.
    s.control.account.devices('lin@example.com').slice(-1)[0].name = '<img src=x onerror=alert(1)>';
    const p = page(s, {});
    await p.eval('ovAccountPage.ready');
    await signIn(p, s, 'lin@example.com');
    await until('signed in', () => p.$('acctEmail').textContent === 'lin@example.com');
    p.click(p.$('acctNav'));
    await until('the devices', () => p.$('devList').querySelectorAll('li.dev').length >= 2);
    assert.ok(p.$('devList').textContent.includes('<img src=x onerror=alert(1)>'));
    assert.equal(p.$('devList').querySelector('img'), null);
    const button = p.$('devList').querySelector('button');
    const before = p.$('devList').querySelectorAll('li.dev').length;
    p.click(button);
    assert.equal(button.textContent, '确定退出这台？');
    p.click(button);
    await until('the row removed', () => p.$('devList').querySelectorAll('li.dev').length === before - 1);
    // Deletion: one click arms, closing disarms, two clicks delete.
    p.click(p.$('acctDelete'));
    p.click(p.$('deleteYes'));
    assert.equal(p.$('deleteYes').textContent, '再点一次确认注销');
    p.document.dispatchEvent(new p.window.KeyboardEvent('keydown', { key: 'Escape' }));
    assert.equal(p.$('sheetScrim').hidden, true);
    assert.equal(p.$('deleteYes').textContent, '注销账号');
    p.click(p.$('acctDelete'));
    p.click(p.$('deleteYes'));
    p.click(p.$('deleteYes'));
    await until('signed out', () => !p.$('acctOut').hidden || p.$('deleteStatus').textContent).catch(() => {});
    assert.equal(p.$('deleteStatus').textContent, '');
    await until('signed out', () => !p.$('acctOut').hidden);
    assert.equal(p.toast(), '✓账号已注销，云端的数据已经删除');
    assert.equal(s.control.account.user('lin@example.com'), null);
    p.close();
  });

  await t.test('a press on the scrim closes other sheets but not the sign-in sheet', async () => {
    const p = page(s, {});
    await p.eval('ovAccountPage.ready');
    p.click(p.$('loginOpen'));
    p.$('sheetScrim').dispatchEvent(new p.window.MouseEvent('mousedown', { bubbles: true }));
    assert.equal(p.$('sheetScrim').hidden, false);
    p.document.dispatchEvent(new p.window.KeyboardEvent('keydown', { key: 'Escape' }));
    assert.equal(p.$('sheetScrim').hidden, true);
    p.close();
  });
});
