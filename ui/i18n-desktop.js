// The desktop program's own English entries, merged into the shared dictionaries of
// ui/shared/i18n.js. Loaded third on every page, so both dictionaries are complete before any
// page script runs. A later entry replaces an earlier one with the same key.
//
// Layout: one Object.assign per page or feature. Add a text to the group of the page that shows
// it, one entry per line, "Chinese key": "English text" with the same {placeholders}; the key is
// the exact text passed to tr() or written in the markup. tests/ui/i18n-coverage.test.js fails
// on a text without an entry.

// ---- Bridge and engine messages ----------------------------------------------------------
Object.assign(OV_EN, {
  "请先打开 Orvanta 设置，填写至少一个翻译引擎的 API Key":
    "Open Orvanta settings and add at least one translation engine API key"
});

// ---- Tray ----------------------------------------------------------------------------------
Object.assign(OV_EN, {
  "启用划词工具栏": "Enable selection toolbar",
  "设置…": "Settings…",
  "退出": "Quit"
});

// ---- Toolbar (toolbar.html, toolbar.js) ------------------------------------------------------
Object.assign(OV_EN, {
  "翻译": "Translate",
  "已复制": "Copied"
});

// ---- Popup (popup.html, popup.js) ------------------------------------------------------------
Object.assign(OV_EN, {
});

// ---- Phrase picker (phrases.html, phrases.js) --------------------------------------------------
Object.assign(OV_EN, {
  "搜索快捷话术，例如 交期、报价": "Search quick phrases, e.g. lead time, quote",
  "译成哪种语言": "Translate into which language",
  "选择": "Select",
  "关闭": "Close"
});

// ---- Settings window (settings.html, settings.js, hotkeys.js) ----------------------------------
Object.assign(OV_EN, {
  "下一步": "Next",
  "Orvanta 设置": "Orvanta Settings"
});

// ---- Backup import -------------------------------------------------------------------------
Object.assign(OV_EN, {
  "✓ 已导入 {l} 条语言记录和 {s} 项设置": "✓ Imported {l} chat language records and {s} settings"
});

// ---- Account and sync (account.js, account-page.js, sync-ui.js) --------------------------------
Object.assign(OV_EN, {
});

// ---- Update check (update.js, update-run.js, update-ui.js) -------------------------------------
Object.assign(OV_EN, {
});

// ---- Paragraphs with markup, by their data-t name -------------------------------------------
Object.assign(OV_EN_HTML, {
});
