// The quick-phrase picker: a keyboard-first search over the saved phrases. The
// chosen phrase is filled in, translated into the customer's language, checked
// for numbers and handed to `phrase_insert`, which pastes it into the
// application the picker was opened from.
(function () {
  'use strict';

  var q = document.getElementById('q');
  var sel = document.getElementById('lang');
  var listEl = document.getElementById('list');
  var msg = document.getElementById('msg');
  var head = document.getElementById('qzeb-ph-head');

  var s = {};
  var prefs = null;
  var all = [];
  var list = [];
  var idx = 0;
  var busy = false;   // a pick is being translated or inserted
  var picking = false; // the language drop-down is open and holds the focus

  function noop() {}

  function errText(e) {
    if (e == null) return '';
    if (typeof e === 'string') return e;
    if (e.message) return String(e.message);
    return String(e);
  }

  function dialogOpen() {
    return !!document.getElementById('ov-phrase-vars');
  }

  function showMsg(text) {
    msg.textContent = text;
    msg.hidden = false;
  }

  function hasOption(code) {
    return Array.prototype.some.call(sel.options, function (o) { return o.value === code; });
  }

  // The language sent by the native side, else the default foreign language, else the
  // program's own default: a select with no option chosen would translate into "".
  function targetFor(lang) {
    var choices = [lang, s.outgoingTarget, QZEB_DEFAULTS.outgoingTarget];
    for (var i = 0; i < choices.length; i++) if (choices[i] && hasOption(choices[i])) return choices[i];
    return sel.options.length ? sel.options[0].value : '';
  }

  function fillLanguages() {
    var rows = typeof QZEB_LANGS !== 'undefined' ? QZEB_LANGS : [];
    rows.forEach(function (r) { sel.appendChild(new Option(ovLangOption(r), r[0])); });
  }

  // ---- list --------------------------------------------------------------------

  function filter() {
    list = ovMatchPhrases(prefs ? prefs.list(all) : all, q.value.trim(), 50);
    idx = Math.min(idx, Math.max(0, list.length - 1));
    if (list.length) {
      msg.hidden = true;
      msg.textContent = '';
    } else {
      showMsg(all.length ? tr('没有找到匹配的话术') : tr('还没有快捷话术，请在设置 → 快捷话术里添加'));
    }
    render();
  }

  function highlight(i) {
    idx = i;
    var rows = listEl.children;
    for (var k = 0; k < rows.length; k++) rows[k].classList.toggle('qzeb-active', k === i);
    var active = rows[i];
    if (active && typeof active.scrollIntoView === 'function') active.scrollIntoView({ block: 'nearest' });
  }

  function makeRow(p, i) {
    var r = document.createElement('div');
    r.className = 'qzeb-ph-item' + (i === idx ? ' qzeb-active' : '');
    var key = document.createElement('b');
    key.className = 'ph-key';
    key.textContent = p.key;
    var text = document.createElement('span');
    text.className = 'ph-text';
    text.textContent = p.text;
    r.appendChild(key);
    r.appendChild(text);
    if (prefs) r.appendChild(prefs.star(p, filter));
    // Pointing only moves the highlight, so the row under the pointer stays the same element.
    r.addEventListener('mouseenter', function () { if (idx !== i) highlight(i); });
    r.addEventListener('mousedown', function (ev) { ev.preventDefault(); });
    r.addEventListener('click', function () {
      highlight(i);
      choose();
    });
    return r;
  }

  function render() {
    Array.prototype.forEach.call(head.querySelectorAll('.ov-ph-action'), function (b) { b.remove(); });
    if (prefs) prefs.tools(head, filter);
    while (listEl.firstChild) listEl.removeChild(listEl.firstChild);
    list.forEach(function (p, i) { listEl.appendChild(makeRow(p, i)); });
  }

  // ---- confirm dialog ------------------------------------------------------------------

  // Numbers that differ between a phrase and its translation are inserted only
  // after the user confirms them.
  function confirmInsert(findings, text) {
    return new Promise(function (resolve) {
      var d = document.createElement('dialog');
      d.id = 'ov-phrase-vars';
      var title = document.createElement('b');
      title.textContent = tr('请核对译文');
      var line = document.createElement('div');
      line.className = 'ov-findings';
      line.textContent = findings.map(function (f) { return f.text; }).join(' · ');
      var out = document.createElement('div');
      out.className = 'ov-confirm-text';
      out.dir = 'auto';
      out.textContent = text;
      var buttons = document.createElement('div');
      buttons.className = 'ov-dlg-buttons';
      var cancel = document.createElement('button');
      cancel.type = 'button';
      cancel.textContent = tr('取消');
      var ok = document.createElement('button');
      ok.type = 'button';
      ok.className = 'primary';
      ok.textContent = tr('确认插入');
      buttons.appendChild(cancel);
      buttons.appendChild(ok);
      d.appendChild(title);
      d.appendChild(line);
      d.appendChild(out);
      d.appendChild(buttons);

      var done = false;
      function finish(answer) {
        if (done) return;
        done = true;
        if (typeof d.close === 'function' && d.open) { try { d.close(); } catch (e) { /* already closed */ } }
        d.remove();
        resolve(answer);
      }
      cancel.addEventListener('click', function () { finish(false); });
      ok.addEventListener('click', function () { finish(true); });
      d.addEventListener('cancel', function (ev) { ev.preventDefault(); finish(false); });
      d.addEventListener('close', function () { finish(false); });
      document.body.appendChild(d);
      if (typeof d.showModal === 'function') {
        try { d.showModal(); } catch (e) { d.setAttribute('open', ''); }
      } else {
        d.setAttribute('open', '');
      }
      ok.focus();
    });
  }

  function findingsOf(filled, text, target) {
    if (!s.numCheck || typeof ovNumCheck !== 'function' || text === filled) return [];
    var r = ovNumCheck(filled, text, { lang: target }) || {};
    return (r.bad || []).concat(r.warn || []);
  }

  // ---- pick -------------------------------------------------------------------------

  async function choose() {
    var p = list[idx];
    if (!p || busy) return;
    busy = true;
    var target = sel.value;
    try {
      var filled = await ovFillPhrase(p);
      if (filled == null) {
        busy = false;
        q.focus();
        return;
      }
      showMsg(tr('正在翻译“{k}”…', { k: p.key }));
      var text = filled;
      if (!qzebIsMine(target, s)) {
        var r = await translate({ texts: [filled], target: target, direction: 'outgoing' });
        var first = (r && r.results && r.results[0]) || {};
        text = first.text == null ? '' : String(first.text);
      }
      var findings = findingsOf(filled, text, target);
      if (findings.length && !(await confirmInsert(findings, text))) {
        busy = false;
        filter();
        q.focus();
        return;
      }
      await ovInvoke('phrase_insert', { text: text });
      if (prefs) prefs.used(p.key);
    } catch (e) {
      showMsg(e === 'window' ? tr('原来的窗口已经关掉或切走了，没有插入') : ovDesktopError(errText(e)));
    }
    busy = false;
  }

  // ---- events -----------------------------------------------------------------------

  async function onOpen(p) {
    p = p || {};
    try { s = await ovLoadSettings(); } catch (e) { /* keep the last settings */ }
    if (prefs) {
      try { await prefs.ready; } catch (e) { /* empty preferences */ }
      prefs.reset();
    }
    all = ovParsePhrases(s.phrases);
    sel.value = targetFor(p.lang);
    q.value = '';
    idx = 0;
    busy = false;
    filter();
    setTimeout(function () { q.focus(); }, 30);
  }

  function onKey(ev) {
    if (dialogOpen()) return;
    var n = list.length;
    if (ev.key === 'ArrowDown') {
      ev.preventDefault();
      if (n) highlight((idx + 1) % n);
    } else if (ev.key === 'ArrowUp') {
      ev.preventDefault();
      if (n) highlight((idx - 1 + n) % n);
    } else if (ev.key === 'Enter') {
      // The Enter that ends an input-method composition is not a pick.
      if (ev.isComposing || ev.keyCode === 229) return;
      ev.preventDefault();
      choose();
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      ovInvoke('phrase_cancel', { refocus: true }).catch(noop);
    }
  }

  function onBlur() {
    setTimeout(function () {
      if (busy || picking || document.hasFocus()) return;
      ovInvoke('phrase_cancel', { refocus: false }).catch(noop);
    }, 150);
  }

  async function start() {
    ovFollowTheme();
    try { s = await ovLoadSettings(); } catch (e) { s = {}; }
    ovApplyI18n(document.body);
    var searchIcon = head.querySelector('.ph-icon');
    if (searchIcon && typeof ovIconEl === 'function') searchIcon.appendChild(ovIconEl('search'));
    prefs = ovPhrasePrefs(OV_STORE);
    fillLanguages();

    ovListen('phrases:open', onOpen);
    ovListen('store:changed', function (keys) {
      if (Array.isArray(keys) && keys.indexOf('uiLang') >= 0) location.reload();
    });
    q.addEventListener('input', function () {
      idx = 0;
      filter();
    });
    document.addEventListener('keydown', onKey);
    sel.addEventListener('mousedown', function () { picking = true; });
    sel.addEventListener('change', function () {
      picking = false;
      q.focus();
    });
    window.addEventListener('focus', function () { picking = false; });
    window.addEventListener('blur', onBlur);
  }

  start();
})();
