// The selection toolbar: a capsule of buttons next to text selected in another
// application. The page never sees the selected text; it renders the button set
// the native side asks for, reports its size, and turns presses into
// `toolbar_action`. The window never takes the focus, so presses usually arrive
// as `toolbar:click` events with page coordinates.
(function () {
  'use strict';

  var bar = document.getElementById('qzeb-bar');
  var frame = document.getElementById('frame');

  var info = { mode: 'reader', app: '', target: 'EN-US' };
  var view = 'main';
  var flashCount = 0;
  var flashKind = 'add';
  var shown = false; // the capsule stays empty until the first toolbar:show

  // The display name of the target language; an unknown code is shown as itself.
  function langLabel(code) {
    var rows = typeof QZEB_LANGS !== 'undefined' ? QZEB_LANGS : [];
    for (var i = 0; i < rows.length; i++) {
      if (rows[i][0] === code) return ovLangName(rows[i]);
    }
    return code == null ? '' : String(code);
  }

  function vars() {
    return { lang: langLabel(info.target), app: info.app ? info.app : tr('这个软件') };
  }

  function makeButton(spec) {
    var b = document.createElement('button');
    b.type = 'button';
    b.dataset.act = spec.act;
    if (spec.cls) b.className = spec.cls;
    if (spec.tip) b.title = tr(spec.tip, vars());
    if (spec.icon && typeof ovIconEl === 'function') b.appendChild(ovIconEl(spec.icon));
    if (spec.text) b.appendChild(document.createTextNode(tr(spec.text)));
    return b;
  }

  function separator() {
    var s = document.createElement('span');
    s.className = 'ov-sep';
    return s;
  }

  var COPY = { act: 'copy', cls: 'ov-icon', tip: '复制选中的文字', icon: 'copy' };
  var BACK = { act: 'back', cls: 'ov-icon', tip: '返回', icon: 'left' };
  var MORE = { text: '⋯', act: 'more', cls: 'ov-more', tip: '更多' };
  var SWAP = { text: '⇄', act: 'swapmode', cls: 'ov-more', tip: '换一组按钮' };
  var NEVER = { act: 'never', cls: 'ov-icon', tip: '在 {app} 里不再弹出', icon: 'hide' };
  var PAUSE = { act: 'pause', cls: 'ov-icon', tip: '暂停划词工具栏（在托盘菜单里可以重新打开）', icon: 'pause' };
  var SETTINGS = { act: 'settings', cls: 'ov-icon', tip: '设置', icon: 'gear' };
  var SEP = 'sep';

  // The button sets, left to right. The main views keep three working buttons
  // plus copy and more; everything rarer sits on the "more" page.
  function buttonSet() {
    var reader = info.mode !== 'writer';
    if (view === 'tone') {
      return [BACK,
        { text: '正式商务', act: 'tone_formal', cls: 'main', tip: '用正式商务的语气翻译成{lang}并替换' },
        { text: '友好简洁', act: 'tone_friendly', cls: 'main', tip: '用友好简洁的语气翻译成{lang}并替换' }];
    }
    if (view === 'more') {
      if (!reader) return [BACK, SWAP, NEVER, PAUSE, SETTINGS];
      return [BACK,
        { text: '术语', act: 'term', tip: '加入术语表', icon: 'book' },
        { text: '记下', act: 'add', tip: '记下这条消息，点“帮我回”时一起参考（客户分几条说完时用）', icon: 'plus' },
        SEP, SWAP, NEVER, PAUSE, SETTINGS];
    }
    if (!reader) {
      return [
        { text: '译并替换', act: 'replace', cls: 'main', tip: '翻译成{lang}，替换选中的文字', icon: 'translate' },
        { text: '回译核对', act: 'check', tip: '先看译文和回译，不改动原文', icon: 'swap' },
        { text: '语气', act: 'tone', tip: '换个语气翻译并替换', icon: 'tone' },
        COPY, SEP, MORE];
    }
    return [
      { text: '翻译', act: 'translate', cls: 'main', icon: 'translate' },
      { text: '帮我回', act: 'reply', tip: 'DeepSeek 看懂客户的意思，起草一条回复', icon: 'spark' },
      { text: '解释', act: 'explain', tip: '用 DeepSeek 说明意思和外贸语境', icon: 'info' },
      COPY, SEP, MORE];
  }

  function flashLine() {
    var line = document.createElement('div');
    line.className = 'ov-flash';
    if (typeof ovIconEl === 'function') line.appendChild(ovIconEl('check'));
    var text = flashKind === 'copied'
      ? tr('已复制')
      : tr('已记下 {n} 条，点“帮我回”时一起参考', { n: flashCount });
    line.appendChild(document.createTextNode(text));
    return line;
  }

  function reportSize() {
    var r = frame.getBoundingClientRect();
    ovInvoke('toolbar_layout', { w: Math.ceil(r.width), h: Math.ceil(r.height) }).catch(function () {});
  }

  function render(dir) {
    while (bar.firstChild) bar.removeChild(bar.firstChild);
    var page = document.createElement('div');
    page.className = 'tb-page' + (dir === 'right' ? ' in-right' : dir === 'left' ? ' in-left' : '');
    if (view === 'flash') {
      page.appendChild(flashLine());
    } else {
      buttonSet().forEach(function (spec) {
        page.appendChild(spec === SEP ? separator() : makeButton(spec));
      });
    }
    bar.appendChild(page);
    requestAnimationFrame(reportSize);
  }

  function press(act) {
    if (act === 'more' || act === 'tone') {
      view = act;
      render('right');
    } else if (act === 'back') {
      view = 'main';
      render('left');
    } else if (act === 'swapmode') {
      // The native side may have guessed the wrong set; this stays on the page
      // until the next `toolbar:show` decides again.
      info = Object.assign({}, info, { mode: info.mode === 'writer' ? 'reader' : 'writer' });
      view = 'main';
      render('left');
    } else if (act) {
      // The native side hides, flashes or opens the popup; its answer changes nothing here.
      ovInvoke('toolbar_action', { act: act }).catch(function () {});
    }
  }

  function actAt(el) {
    var btn = el && el.closest ? el.closest('button') : null;
    if (!btn || !bar.contains(btn)) return null;
    return btn.dataset.act || null;
  }

  function onShow(p) {
    info = Object.assign({ mode: 'reader', app: '', target: 'EN-US' }, p || {});
    view = 'main';
    shown = true;
    // The window is reused: restart the entry animation.
    bar.classList.remove('enter');
    void bar.offsetWidth;
    bar.classList.add('enter');
    render();
  }

  function onClick(p) {
    if (!p) return;
    var act = actAt(document.elementFromPoint(Number(p.x), Number(p.y)));
    if (act) press(act);
  }

  function onFlash(p) {
    p = p || {};
    flashCount = p.count || 0;
    flashKind = p.kind || 'add';
    view = 'flash';
    render();
  }

  function onStoreChanged(keys) {
    if (!Array.isArray(keys) || keys.indexOf('uiLang') < 0) return;
    ovLoadSettings().then(function () { if (shown) render(); }, function () {});
  }

  async function start() {
    ovFollowTheme();
    try { await ovLoadSettings(); } catch (e) { /* defaults stay in force */ }
    ovListen('toolbar:show', onShow);
    ovListen('toolbar:click', onClick);
    ovListen('toolbar:flash', onFlash);
    ovListen('store:changed', onStoreChanged);
    bar.addEventListener('click', function (ev) {
      var act = actAt(ev.target);
      if (act) press(act);
    });
    ovInvoke('window_ready', { label: 'toolbar' }).catch(function () {});
  }

  start();
})();
