// Turning key events into the hotkey text the native side parses ("Ctrl+Alt+Q"), and the page's
// own rules for which combinations are usable. The recorder around them lives in settings.js.

// Combinations the page refuses, with the reason shown.
var OV_HOTKEY_TAKEN = {
  "Alt+F4": "会关掉窗口",
  "Alt+T": "插件在 WhatsApp 网页里用它翻译输入框",
  "Alt+B": "插件在 WhatsApp 网页里用它回译"
};

function ovHotkeyMain(e) {
  var code = typeof e.code === "string" ? e.code : "";
  var m;
  if (code) {
    if ((m = /^Key([A-Z])$/.exec(code))) return m[1];
    if ((m = /^Digit([0-9])$/.exec(code))) return m[1];
    if (/^F([1-9]|1[0-2])$/.test(code)) return code;
    return "";
  }
  var n = Number(e.keyCode) || 0;
  if (n >= 65 && n <= 90) return String.fromCharCode(n);
  if (n >= 48 && n <= 57) return String.fromCharCode(n);
  if (n >= 112 && n <= 123) return "F" + (n - 111);
  return "";
}

function ovHotkeyIsModifier(e) {
  var code = typeof e.code === "string" ? e.code : "";
  if (/^(Control|Alt|Shift|Meta|OS)/.test(code)) return true;
  if (["Control", "Alt", "Shift", "Meta"].indexOf(e.key) >= 0) return true;
  return [16, 17, 18, 91, 92].indexOf(Number(e.keyCode) || 0) >= 0;
}

// A key event -> { combo, done, bad }: the combination so far, whether it ends in a usable main
// key, and whether the key pressed was an unusable one (Space, an arrow).
function ovHotkeyFromEvent(e) {
  var mods = [];
  if (e.ctrlKey) mods.push("Ctrl");
  if (e.altKey) mods.push("Alt");
  if (e.shiftKey) mods.push("Shift");
  if (e.metaKey) mods.push("Win");
  var modifier = ovHotkeyIsModifier(e);
  var main = modifier ? "" : ovHotkeyMain(e);
  if (!main) {
    return { combo: mods.length ? mods.join("+") + "+" : "", done: false, bad: !modifier && !!e.code };
  }
  return { combo: mods.concat([main]).join("+"), done: true, bad: false };
}

// "" when the combination is usable, else the reason it is not. `others`: the other actions'
// combinations; `os`: the platform the build runs on (names the owner of Win + letter).
function ovHotkeyProblem(combo, others, os) {
  var parts = String(combo || "").split("+");
  var key = parts.pop();
  var mods = parts;
  var modText = mods.join("+");
  if (!/^([A-Z0-9]|F([1-9]|1[0-2]))$/.test(key)) return tr("最后要按一个字母、数字或 F1–F12");
  if (!mods.some(function (m) { return m === "Ctrl" || m === "Alt" || m === "Win"; })) {
    return tr("要带上 Ctrl、Alt 或 Win，不然打字时会被截走");
  }
  if (/^[A-Z0-9]$/.test(key) && (modText === "Ctrl" || modText === "Ctrl+Shift")) {
    return tr("Ctrl + 字母常被软件自己用（例如 Ctrl+C 复制），请再加上 Alt");
  }
  if (modText === "Win" || modText === "Win+Shift") {
    return os === "linux" ? tr("Win + 字母大多是桌面自己的快捷键，请再加上 Ctrl 或 Alt")
      : tr("Win + 字母大多是 Windows 自己的快捷键，请再加上 Ctrl 或 Alt");
  }
  if (ovOwn(OV_HOTKEY_TAKEN, combo)) return tr("{k} {why}，请换一个", { k: combo, why: tr(OV_HOTKEY_TAKEN[combo]) });
  var lower = String(combo).toLowerCase();
  if ((others || []).some(function (o) { return String(o || "").toLowerCase() === lower; })) {
    return tr("{k} 已经用在另一个功能上了", { k: combo });
  }
  return "";
}
