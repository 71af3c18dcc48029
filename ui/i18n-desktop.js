// The desktop program's own English entries, merged into the shared dictionaries of
// ui/shared/i18n.js. Loaded third on every page, so both dictionaries are complete before any
// page script runs. A later entry replaces an earlier one with the same key.
//
// Layout: one Object.assign per page or feature. Add a text to the group of the page that shows
// it, one entry per line, "Chinese key": "English text" with the same {placeholders}; the key is
// the exact text passed to tr() or written in the markup. tests/ui/i18n-coverage.test.js fails
// on a text without an entry.

// ---- Bridge ------------------------------------------------------------------------
Object.assign(OV_EN, {
  "请先打开 Orvanta 设置，填写至少一个翻译引擎的 API Key":
    "Open Orvanta settings and add at least one translation engine API key",
  "没有保存：设置文件写不进去（磁盘满了或没有权限）。这次的改动在 Orvanta 退出前有效，下次保存成功时会写入":
    "Not saved: the settings file could not be written (disk full or no permission). The change holds until Orvanta quits and is written at the next save that succeeds",
  "没有保存：钥匙环锁着或不可用，API Key 没法加密保存。在 Orvanta 退出前可以用，设置文件里保留原来的 Key":
    "Not saved: the keyring is locked or unavailable, so the API key cannot be stored encrypted. It works until Orvanta quits; the settings file keeps the key it held",
  "没有保存：这次的改动超过 16 MB":
    "Not saved: the change is larger than 16 MB"
});

// ---- Engine layer (shared/engine.js) --------------------------------------------------------
Object.assign(OV_EN, {
  "请先点击工具栏的插件图标，填写至少一个翻译引擎的 API Key":
    "Click the extension icon in the toolbar and add at least one translation engine API key",
  "DeepL 不支持该语言，请填写 Qwen-MT 或 DeepSeek 的 Key": "DeepL doesn't support this language. Add a Qwen-MT or DeepSeek key.",
  "尚未填写 {e} 的 API Key": "No API key for {e} yet",
  "{a} 暂不可用，已用 {b}": "{a} temporarily unavailable. Used {b}.",
  "{a} 出错（{err}），已改用 {b}": "{a} failed ({err}), used {b} instead",
  "DeepL 不支持该语言，已用 {b}": "DeepL doesn't support this language, used {b}",
  "DeepL 响应超时": "DeepL timed out",
  "网络错误，无法连接 DeepL": "Network error: couldn't reach DeepL",
  "DeepL API Key 无效": "Invalid DeepL API key",
  "本月 DeepL 字符额度已用完": "DeepL character quota for this month is used up",
  "DeepL 请求过于频繁，请稍后再试": "Too many DeepL requests, please try again shortly",
  "文本过长": "Text too long",
  "DeepL 参数错误：": "DeepL parameter error: ",
  "DeepL 返回错误 {s}": "DeepL error {s}",
  "DeepL 返回格式异常": "Unexpected response from DeepL",
  "阿里云账户欠费，请到阿里云费用中心充值":
    "Your Alibaba Cloud account is overdue. Top it up in the Alibaba Cloud billing centre.",
  "Qwen-MT 响应超时": "Qwen-MT timed out",
  "网络错误，无法连接阿里云百炼": "Network error: couldn't reach Alibaba Cloud Model Studio",
  "Qwen-MT API Key 无效（注意：北京地域的 Key 不能用于国际地域，反之亦然）":
    "Invalid Qwen-MT API key (note: a Beijing-region key doesn't work in the international region, and vice versa)",
  "Qwen-MT 无权限：请确认已在百炼开通该模型（{x}）":
    "No permission for Qwen-MT: make sure the model is enabled in Model Studio ({x})",
  "Qwen-MT 请求过于频繁，请稍后再试": "Too many Qwen-MT requests, please try again shortly",
  "Qwen-MT 请求错误：": "Qwen-MT request error: ",
  "Qwen-MT 返回错误 {s}": "Qwen-MT error {s}",
  "Qwen-MT 没有返回内容": "Qwen-MT returned nothing",
  "DeepSeek 响应超时": "DeepSeek timed out",
  "网络错误，无法连接 DeepSeek": "Network error: couldn't reach DeepSeek",
  "DeepSeek API Key 无效": "Invalid DeepSeek API key",
  "DeepSeek 账户余额不足": "DeepSeek balance is too low",
  "DeepSeek 请求过于频繁，请稍后再试": "Too many DeepSeek requests, please try again shortly",
  "DeepSeek 请求错误：": "DeepSeek request error: ",
  "DeepSeek 服务器繁忙，请稍后再试": "DeepSeek servers are busy, please try again shortly",
  "DeepSeek 返回错误 {s}": "DeepSeek error {s}",
  "DeepSeek 连接卡住（25 秒无数据），可能是网络或代理问题":
    "DeepSeek stalled (no data for 25 s), possibly a network or proxy problem",
  "DeepSeek 响应超时（超过 90 秒）": "DeepSeek timed out (over 90 s)",
  "DeepSeek 返回了空白内容": "DeepSeek returned an empty response",
  "DeepSeek 返回内容不完整（被截断）": "DeepSeek's response was cut off",
  "DeepSeek 没有返回内容": "DeepSeek returned nothing",
  "DeepSeek 返回格式异常": "Unexpected response from DeepSeek",
  "请先填写 API Key": "Enter an API key first",
  "连接成功（{plan}）：本期已用 {used} / {limit} 字符（{pct}%）":
    "Connected ({plan}): {used} / {limit} characters used this period ({pct}%)",
  "连接成功（{t}s）：试译 “{x}”": "Connected ({t}s): test translation “{x}”",
  "第 1 步（连接 / 余额）失败：{e}": "Step 1 (connection / balance) failed: {e}",
  "未知": "unknown",
  "第 1 步通过（{t}s），但账户余额不足：{b}": "Step 1 passed ({t}s), but the balance is too low: {b}",
  "第 1 步通过（{t}s，余额 {b}）；第 2 步（试译）失败：{e}":
    "Step 1 passed ({t}s, balance {b}); step 2 (test translation) failed: {e}",
  "连接成功：余额 {b}（{t1}s）；试译 “{x}”（{t2}s）": "Connected: balance {b} ({t1}s); test translation “{x}” ({t2}s)"
});

// ---- Number check (shared/numcheck.js) -----------------------------------------------------
Object.assign(OV_EN, {
  "型号“{a}”在译文里找不到或被改了": "Model “{a}” is missing or changed in the translation",
  "贸易条款 {a} 在译文里找不到": "Trade term {a} is missing in the translation",
  "日期“{b}”：{c}客户会读成 {x}": "Date “{b}”: {c}the customer will read it as {x}",
  "日期对不上：原文 {a}，译文“{b}”是 {x}": "Date mismatch: the source says {a}, the translation's “{b}” says {x}",
  "原文的日期 {a} 在译文里找不到": "The source date {a} is missing in the translation",
  "币种从 {a} 变成了 {b}": "Currency changed from {a} to {b}",
  "预付比例从 {a}% 变成了 {b}%": "Deposit changed from {a}% to {b}%",
  "单位对不上，原文 {a}，译文 {b}": "Unit mismatch: source {a}, translation {b}",
  "{code} 的单价从 {a} 变成了 {b}": "Unit price of {code} changed from {a} to {b}",
  "数字对不上：原文“{a}”= {av}，译文“{b}”= {bv}（{x}）":
    "Number mismatch: source “{a}” = {av}, translation “{b}” = {bv} ({x})",
  "原文的“{a}”在译文里找不到": "“{a}” from the source is missing in the translation",
  "多了 {n} 倍": "{n}× too large",
  "少了 {n} 倍": "{n}× too small",
  "型号 {x}": "Models {x}",
  "日期 {x}": "Dates {x}",
  "数字 {x}": "Numbers {x}"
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
  "已复制": "Copied",
  "帮我回": "Reply",
  "DeepSeek 看懂客户的意思，起草一条回复": "DeepSeek reads what the customer means and drafts a reply",
  "解释": "Explain",
  "用 DeepSeek 说明意思和外贸语境": "Use DeepSeek to explain the meaning and the trade context",
  "复制选中的文字": "Copy the selected text",
  "更多": "More",
  "译并替换": "Translate & replace",
  "翻译成{lang}，替换选中的文字": "Translate into {lang} and replace the selection",
  "回译核对": "Check",
  "先看译文和回译，不改动原文": "See the translation and back-translation first, without changing the text",
  "语气": "Tone",
  "换个语气翻译并替换": "Translate in another tone and replace",
  "返回": "Back",
  "正式商务": "Formal",
  "用正式商务的语气翻译成{lang}并替换": "Translate into {lang} in a formal business tone and replace",
  "友好简洁": "Friendly",
  "用友好简洁的语气翻译成{lang}并替换": "Translate into {lang} in a friendly, concise tone and replace",
  "术语": "Term",
  "加入术语表": "Add to glossary",
  "记下": "Note",
  "记下这条消息，点“帮我回”时一起参考（客户分几条说完时用）": "Note this message so “Reply” takes it into account (for customers who write in several messages)",
  "换一组按钮": "Switch button set",
  "在 {app} 里不再弹出": "Don't show in {app} again",
  "这个软件": "this app",
  "暂停划词工具栏（在托盘菜单里可以重新打开）": "Pause the selection toolbar (turn it back on from the tray menu)",
  "设置": "Settings",
  "已记下 {n} 条，点“帮我回”时一起参考": "{n} noted; “Reply” will take them into account"
});

// ---- Popup (popup.html, popup.js) ------------------------------------------------------------
Object.assign(OV_EN, {
  "Orvanta：有新版本 v{v}，在设置 → 关于里下载": "Orvanta: version v{v} is available, download it in Settings → About",
  "Orvanta：选中文字即可翻译": "Orvanta: select text to translate",
  "设置…（有新版本 v{v}）": "Settings… (new version v{v})",
  "切换目标语言": "Change target language",
  "换一个引擎重新翻译": "Translate again with another engine",
  "复制": "Copy",
  "请核对译文": "Please check the translation",
  "回译": "Back-translation",
  "·": " · ",
  "重新回译": "Back-translate again",
  "回译中…": "Back-translating…",
  "翻译中…": "Translating…",
  "原文": "Source",
  "速度快": "Fast",
  "专业翻译": "Translation specialist",
  "懂上下文": "Understands context",
  "替换": "Replace",
  "用译文替换选中的文字": "Replace the selection with the translation",
  "↩ 原文": "↩ Original",
  "恢复翻译前的原文": "Restore the text from before the translation",
  "好的": "OK",
  "已替换。核对回译后自己发送。": "Replaced. Check the back-translation, then send it yourself.",
  "已恢复原文": "Original restored",
  "未能译成{lang}。{err}": "Couldn't translate into {lang}. {err}",
  "翻译期间你切换了窗口，译文没有写入。请点“复制”后自己粘贴。": "You switched windows during the translation, so it was not written. Click “Copy” and paste it yourself.",
  "无法确认原来的译文，未改动输入框。请复制后自行粘贴。": "Couldn't confirm the earlier translation, so the input box was left unchanged. Copy and paste it yourself.",
  "无法自动写入，请点“复制”后自己粘贴：{e}": "Couldn't write it automatically. Click “Copy” and paste it yourself: {e}",
  "选择目标语言": "Choose target language",
  "以下语言需要 Qwen-MT 或 DeepSeek": "These languages need Qwen-MT or DeepSeek",
  "建议": "Suggested",
  "默认": "Default",
  "解释 · DeepSeek": "Explain · DeepSeek",
  "DeepSeek 正在解释…": "DeepSeek is explaining…",
  "正在查译法…": "Looking up a translation…",
  "译法": "Translation",
  "保存到术语表": "Save to glossary",
  "原文和译法都要填写": "Fill in both the source and the translation",
  "原文里不能有 =、→、->、：或制表符，请改一下再保存": "The source can't contain =, →, ->, ：or a tab. Change it, then save",
  "译法里不能有 |，请改一下再保存": "The translation can't contain |. Change it, then save",
  "译法开头的“{t}”会被当成语言代码（像 en: 那样），翻译时用不上。请改一下写法再保存，比如去掉冒号": "A translation that starts with “{t}” reads as a language code (like en:), so no engine would use it. Change it, for example drop the colon, then save",
  "✓ 已加入术语表，Qwen-MT 和 DeepSeek 翻译时会用这个译法": "✓ Added to the glossary. Qwen-MT and DeepSeek will use this translation",
  "完成": "Done",
  "至少勾选一条消息": "Tick at least one message",
  "帮我回 · DeepSeek": "Reply · DeepSeek",
  "DeepSeek 正在起草回复…": "DeepSeek is drafting a reply…",
  "客户想要：": "The customer wants: ",
  "还缺：": "Still missing: ",
  "中文草稿（可以直接修改）": "Draft (you can edit it)",
  "请确认：": "Please confirm: ",
  "还没填“我的公司”，草稿会留很多【待确认】。": "“My company” isn't filled in yet, so the draft will have many [TBC] gaps.",
  "去填写": "Fill it in",
  "译成{lang}并复制": "Translate into {lang} and copy",
  "翻译成客户的语言，复制后自己粘贴到输入框发送": "Translate into the customer's language and copy it; paste it into the input box and send it yourself",
  "帮我回 · {lang}客户": "Reply · {lang} customer",
  "草稿里还有【待确认】没有填写，确认不用改的话再点一次": "The draft still has unfilled [TBC] gaps. If they need no change, click again",
  "草稿": "Draft",
  "已复制{lang}译文": "{lang} translation copied",
  "译文已复制：点进输入框按 Ctrl+V 粘贴，核对后自己发送": "Translation copied: click into the input box, press Ctrl+V, check it and send it yourself",
  "参考了 {n} 条消息": "Based on {n} messages",
  "修改": "Change",
  "参考哪几条": "Which messages to use",
  "客户": "Customer",
  "我方": "Us",
  "没打 ✓ 的消息绝不发出去。": "Messages without a ✓ are never sent.",
  "按勾选重新起草": "Redraft with the ticked messages",
  "没能复制到剪贴板，请再试一次": "Couldn't copy to the clipboard. Please try again.",
  "请先点一下要翻译的输入框，再按 {k}": "Click the input box you want to translate first, then press {k}",
  "输入框是空的": "The input box is empty",
  "没有读到选中的文字。请重新选中后再试，或者先按 Ctrl+C 复制。": "Couldn't read the selected text. Select it again and retry, or press Ctrl+C first."
});

// ---- Reply drafting, reply coach, assistants, explain (shared/replycore.js, shared/reply-tools.js, assist.js) ----
Object.assign(OV_EN, {
  "“帮我回”使用 DeepSeek，请先在设置里填写 DeepSeek API Key": "“Reply” uses DeepSeek. Add a DeepSeek API key in Settings first",
  "“AI 帮我填”使用 DeepSeek，请先在“翻译引擎”里填写 DeepSeek API Key":
    "“Fill in with AI” uses DeepSeek. Add a DeepSeek API key under “Translation engines” first",
  "“AI 帮我生成”使用 DeepSeek，请先在“翻译引擎”里填写 DeepSeek API Key":
    "“Generate with AI” uses DeepSeek. Add a DeepSeek API key under “Translation engines” first",
  "“解释”使用 DeepSeek，请先在设置里填写 DeepSeek API Key": "“Explain” uses DeepSeek. Add a DeepSeek API key in Settings first",
  "客户问题 {n} 项，待核对 {m} 项": "Customer questions: {n}, to check: {m}",
  "补充漏答": "Cover missed questions",
  "回复策略": "Reply strategy",
  "自然回复": "Natural reply",
  "坚持价格": "Hold the price",
  "争取订单": "Win the order",
  "有条件让步": "Concede on conditions",
  "了解竞品": "Compare with competitors",
  "更新草稿": "Update draft",
  "草稿版本": "Draft version",
  "第 {n} 版": "Version {n}",
  "更新时会将当前草稿和选中的消息发给 DeepSeek。": "Updating sends the current draft and the ticked messages to DeepSeek.",
  "请将草稿缩短到 3000 字内": "Shorten the draft to 3000 characters or less",
  "新草稿已保留，可切换版本查看": "The new draft is kept; switch versions to see it"
});

// ---- Phrase picker (phrases.html, phrases.js) --------------------------------------------------
Object.assign(OV_EN, {
  "搜索快捷话术，例如 交期、报价": "Search quick phrases, e.g. lead time, quote",
  "译成哪种语言": "Translate into which language",
  "选择": "Select",
  "关闭": "Close",
  "翻译并插入": "Translate and insert",
  "正在翻译“{k}”…": "Translating “{k}”…",
  "确认插入": "Insert anyway",
  "原来的窗口已经关掉或切走了，没有插入": "The original window was closed or switched away, so nothing was inserted",
  "没有找到匹配的话术": "No matching phrases",
  "还没有快捷话术，请在设置 → 快捷话术里添加": "No quick phrases yet. Add them in Settings → Quick phrases"
});

// ---- Settings window (settings.html, settings.js, hotkeys.js) ----------------------------------
Object.assign(OV_EN, {
  "下一步": "Next",
  "Orvanta 设置": "Orvanta Settings",
  "Windows 测试版": "Windows beta",
  "搜索设置": "Search settings",
  "没有找到相关设置": "No matching settings",
  "账号": "Account",
  "登录": "Sign in",
  "同步翻译设置": "Sync your translation settings",
  "翻译引擎": "Translation engines",
  "我的公司": "My company",
  "翻译设置": "Translation",
  "通用": "General",
  "划词工具栏": "Selection toolbar",
  "快捷键": "Hotkeys",
  "术语表": "Glossary",
  "快捷话术": "Quick phrases",
  "备份与迁移": "Backup & migration",
  "关于": "About",

  // First-run card
  "3 步设置好 Orvanta": "Set up Orvanta in 3 steps",
  "不再显示": "Don't show again",
  "填一个翻译引擎的 Key": "Add a translation engine key",
  "DeepL、Qwen-MT 或 DeepSeek": "DeepL, Qwen-MT or DeepSeek",
  "写上你的公司": "Describe your company",
  "起草回复时用得上": "Used when drafting replies",
  "建一个术语表": "Build a glossary",
  "专业用词译得统一": "Keeps trade terms consistent",

  // Engines, keys and usage
  "先填写一个翻译引擎的 API Key；用过 Orvanta 插件的话，到“备份与迁移”里导入插件的备份更快。":
    "Start by adding an API key for one translation engine. If you use the Orvanta extension, importing its backup under “Backup & migration” is quicker.",
  "粘贴 DeepL API Key": "Paste your DeepL API key",
  "显示/隐藏": "Show/hide",
  "保存并测试": "Save & test",
  "免费版 Key 以 “:fx” 结尾，会自动选择对应的接口地址。": "Free keys end in “:fx”; the matching API address is chosen automatically.",
  "阿里云百炼 sk-…": "Alibaba Cloud Model Studio sk-…",
  "模型": "Model",
  "地域": "Region",
  "华北2（北京）— 推荐，价格最低": "China North 2 (Beijing) — recommended, lowest price",
  "新加坡（国际）": "Singapore (international)",
  "Qwen-MT 支持 92 种语言，术语表会作为术语干预一起传给 Qwen-MT。Key 只能在创建它的地域使用。":
    "Qwen-MT supports 92 languages, and your glossary is passed to it as term intervention. A key only works in the region where it was created.",
  "“解释”只用 DeepSeek。Key 在 DeepSeek 开放平台（platform.deepseek.com）创建，充值后按用量计费。":
    "“Explain” uses DeepSeek only. Create a key on the DeepSeek platform (platform.deepseek.com); after a top-up it is billed by use.",
  "本月用量": "Usage this month",
  "查询 DeepL 额度和 DeepSeek 余额": "Check DeepL quota and DeepSeek balance",
  "本月用量按 Orvanta 实际发出去的字数统计（用了缓存的不算），只记在这台电脑上。点“查询”时只把 Key 发给 DeepL / DeepSeek 查额度，不发送任何文字。":
    "Monthly usage counts the characters Orvanta actually sent (cached results don't count) and is kept on this computer only. “Check” sends only your keys to DeepL / DeepSeek to read the quota, never any text.",

  // Company
  "行业和主营产品": "Industry and main products",
  "一句话，例如“出口低压电器，主营塑壳断路器和小型断路器”": "One sentence, e.g. “Exporter of low-voltage electrics, mainly MCCBs and MCBs”",
  "例如：出口低压电器，主营塑壳断路器和小型断路器": "e.g. Exporter of low-voltage electrics, mainly MCCBs and MCBs",
  "AI 帮我填": "Fill in with AI",
  "用大白话介绍一下：卖什么产品、有什么认证、交期多久、怎么付款、起订量、样品政策、从哪个港口发货……也可以直接粘贴公司介绍。":
    "Describe it in plain words: what you sell, certificates, lead time, payment terms, minimum order, sample policy, port of shipment… or paste your company profile.",
  "整理成资料": "Turn into a profile",
  "AI 还想知道（回答后点“补充”，不知道的可以不答）": "The AI would also like to know (answer, then click “Add”; skip what you don't know)",
  "补充": "Add",
  "只有点“整理成资料”或“补充”时，才把你写的这段话发给 DeepSeek。整理结果直接填进下面，你可以再改。":
    "Your text is sent to DeepSeek only when you click “Turn into a profile” or “Add”. The result goes straight into the fields below, where you can edit it.",
  "公司资料": "Company profile",
  "公司：宁波某某电气有限公司\n产品：塑壳断路器、小型断路器、漏电保护器\n认证：CE、CB\n交期：常规型号现货，定制 15–20 天\n付款：T/T 30% 预付，70% 发货前付清\n起订量：100 台\n样品：可提供，下单后退样品费\n港口：宁波":
    "Company: Ningbo Example Electric Co., Ltd.\nProducts: MCCBs, MCBs, RCDs\nCertificates: CE, CB\nLead time: standard models in stock, custom 15–20 days\nPayment: T/T 30% deposit, 70% before shipment\nMOQ: 100 pcs\nSamples: available, fee refunded with the order\nPort: Ningbo",
  "只在你点“帮我回”时，和选中的消息一起发给 DeepSeek。不要写客户名单、底价等不想让 AI 看到的内容。":
    "Sent to DeepSeek together with the selected messages only when you click “Reply”. Don't put customer lists, floor prices or anything else the AI shouldn't see here.",

  // Translation settings
  "翻译别人的内容": "Text from others",
  "译成": "Translate into",
  "网页、邮件、客户消息翻译成哪种语言": "The language web pages, mail and customer messages are translated into",
  "我写的内容": "Text I write",
  "默认译成": "Default target",
  "“译并替换”和“输入框一键翻译”翻译成哪种语言": "The language “Translate & replace” and the input box translation use",
  "自然": "Natural",
  "翻译前先选语言": "Choose the language before translating",
  "按输入框一键翻译时，选好目标语言再翻译。关闭时直接使用默认语言。":
    "When translating an input box, pick the target language first. When off, the default language is used.",
  "核对数字、型号、日期": "Check numbers, models and dates",
  "本机检查金额、单位和付款比例等差异，有明显冲突时先预览。":
    "Checks amounts, units, payment ratios and the like on this computer, and previews first when something clearly differs.",
  "显示回译": "Show back-translation",
  "把译文翻回中文核对，确认意思没跑偏": "Translates the translation back into Chinese so you can check the meaning",
  "标有“（AI）”的语言 DeepL 不支持，会自动改用 Qwen-MT 或 DeepSeek。一个引擎出错时，会按 Qwen-MT → DeepL → DeepSeek 的顺序自动改用其他已填 Key 的引擎。":
    "DeepL doesn't support the languages marked “(AI)”; Qwen-MT or DeepSeek is used for them. When an engine fails, Orvanta switches to another engine with a key, in the order Qwen-MT → DeepL → DeepSeek.",

  // General
  "开机自动启动": "Start at login",
  "电脑开机后 Orvanta 自己在托盘里运行，不弹窗口": "Orvanta runs in the tray after you log in, without opening a window",
  "界面语言 / Language": "界面语言 / Language",
  "自动（跟随系统）": "Automatic (follow the system)",
  "中文": "中文",

  // Selection toolbar
  "在任何软件里选中文字，旁边就弹出工具栏": "Select text in any app and the toolbar appears next to it",
  "这些软件里不弹出": "Don't show in these apps",
  "每行一个程序名，例如 WeChat.exe": "One program name per line, e.g. WeChat.exe",
  "每行一个程序名，例如 wechat": "One program name per line, e.g. wechat",
  "每行一个程序名。也可以在工具栏的“⋯”里点“在这个软件里不再弹出”。密码框、命令行窗口、全屏游戏和放映幻灯片时一律不弹。":
    "One program name per line. You can also click “Don't show in this app” under “⋯” on the toolbar. It never shows in password fields, terminals, full-screen games or slide shows.",

  // Hotkeys
  "呼出划词工具栏": "Show the selection toolbar",
  "对选中的文字手动弹出工具栏（自动弹出不灵的软件里用）": "Shows the toolbar for the selected text by hand (for apps where it doesn't appear by itself)",
  "输入框一键翻译": "Translate input box",
  "把正在写的输入框整段翻译成外语并替换，附回译核对": "Translates the whole input box you're writing in and replaces it, with a back-translation to check",
  "弹出话术列表，选好后翻译成客户的语言插在光标处（在“快捷话术”里还可以打开“连按两下分号”）":
    "Opens the phrase list; the chosen phrase is translated into the customer's language and inserted at the cursor (under “Quick phrases” you can also turn on “semicolon twice”)",
  "点一下，再按下新的组合键": "Click, then press the new combination",
  "全部恢复默认": "Restore all defaults",
  "点一下右边的快捷键，再按下新的组合键就改好了（按 Esc 取消）。要带上 Ctrl、Alt 或 Win；和插件的 Alt+T、Alt+B 错开，在 WhatsApp 网页里不会两边一起响应。":
    "Click a hotkey on the right, then press the new combination (Esc cancels). Include Ctrl, Alt or Win, and keep clear of the extension's Alt+T and Alt+B so WhatsApp Web doesn't react twice.",

  // Glossary
  "AI 帮我生成": "Generate with AI",
  "要哪些语言的译法（你的客户说什么语言就选什么）": "Which languages to translate into (pick the languages your customers speak)",
  "加入选中的术语": "Add the ticked terms",
  "全选 / 全不选": "Select all / none",
  "按“我的公司”里写的行业和产品生成，只有点按钮时才发给 DeepSeek。":
    "Generated from the industry and products under “My company”; sent to DeepSeek only when you click the button.",
  "塑壳断路器 = MCCB\n形式发票 = proforma invoice\n断路器 = en: circuit breaker | es: interruptor automático":
    "塑壳断路器 = MCCB\n形式发票 = proforma invoice\n断路器 = en: circuit breaker | es: interruptor automático",

  // Quick phrases
  "连按两下分号打开快捷话术": "Open quick phrases with two semicolons",
  "在任何输入框里连按两下分号（；；），弹出话术列表，选好后自动翻译成客户的语言插在光标处":
    "Press the semicolon twice (;;) in any input box to open the phrase list; the chosen phrase is translated into the customer's language and inserted at the cursor",
  "用快捷键打开": "Open with a hotkey",
  "每行一条：关键词 | 中文内容": "One per line: keyword | Chinese text",
  "在关键词前加 [分类] 方便搜索，用 {{qty}} 这样的双花括号留空，插入前填写。点星号收藏。":
    "Put a [category] before the keyword to find it faster; leave blanks with double braces such as {{qty}} to fill in before inserting. Click the star to make it a favourite.",
  "格式和插件相同：每行“关键词 | 中文内容”，内容里的 \\n 表示换行。导入插件备份时会一起导入；“帮我回”起草时也会参考。":
    "Same format as the extension: one “keyword | Chinese text” per line, with \\n for a line break. Imported with the extension's backup, and used by “Reply” when drafting.",

  // Backup import
  "导入插件备份": "Import the extension's backup",
  "Key、术语表、快捷话术、语言和语气设置都不用重填": "No need to re-enter keys, glossary, quick phrases, language and tone settings",
  "选择备份文件": "Choose backup file",
  "在插件设置页的“备份与恢复”里勾选“备份中包含 API Key”再导出，这里导入后 Key、术语表、快捷话术、语言和语气设置都不用重填。每个聊天的语言和时区记录仅在插件中使用。":
    "In the extension's settings, tick “Include API keys in the backup” under “Backup & restore” and export; after importing it here you don't need to re-enter keys, glossary, quick phrases, language and tone settings. Per-chat language and time-zone records are used only in the extension.",
  "✓ 已导入 {l} 条语言记录和 {s} 项设置": "✓ Imported {l} chat language records and {s} settings",

  // About
  "Orvanta 桌面版": "Orvanta for desktop",
  "检查新版本": "Check for updates",
  "现在检查": "Check now",
  "下载新版本": "Download new version",
  "自动检查新版本": "Check for new versions automatically",
  "每天看一次官网上的版本号，有新版就提醒你。只下载一个公开的版本文件，不发送任何数据；不会自动下载或安装。":
    "Looks up the version number on the website once a day and tells you when there is a new one. Only a public version file is downloaded and no data is sent; nothing is downloaded or installed automatically.",
  "隐私": "Privacy",
  "选中文字时什么都不发送；只有点了按钮，文字才从这台电脑直接发给你选的翻译服务，不经过 Orvanta 的服务器。API Key 加密保存在这台电脑上。Orvanta 是独立项目，和 WhatsApp、Meta 没有关系。":
    "Selecting text sends nothing. Only when you click a button is the text sent from this computer straight to the translation service you chose, never through Orvanta's servers. API keys are stored encrypted on this computer. Orvanta is an independent project, unrelated to WhatsApp and Meta."
});

// ---- Settings window: engines, usage, start-at-login note and hotkey recorder -----------------
Object.assign(OV_EN, {
  "DeepL（速度快）": "DeepL (fast)",
  "Qwen-MT（专业翻译）": "Qwen-MT (professional translation)",
  "DeepSeek（懂上下文）": "DeepSeek (understands context)",
  "未填写": "Not set",
  "已填写（点“保存并测试”检查余额）": "Set (click “Save and test” to check the balance)",
  "已填写（点“保存并测试”试译一句）": "Set (click “Save and test” to translate a test sentence)",
  "已清除 API Key": "API key cleared",
  "正在连接 {e}…": "Connecting to {e}…",
  "{n} 字符": "{n} characters",
  "本月用量（{m}）": "Usage this month ({m})",
  "未填写 Key": "No key set",
  "DeepL 本期额度：已用 {u} / {l}（{p}%）": "DeepL quota this period: {u} / {l} used ({p}%)",
  "费用请到阿里云百炼控制台查看": "See the costs in the Alibaba Model Studio console",
  "余额：{b}": "Balance: {b}",
  "（余额不足）": " (insufficient balance)",
  "DeepSeek（翻译、帮我回、解释）": "DeepSeek (translation, reply drafts, explain)",
  "上月（{m}）合计": "Last month ({m}) total",
  "查询中…": "Checking…",
  "DeepL 查询失败：{e}": "DeepL check failed: {e}",
  "DeepSeek 查询失败：{e}": "DeepSeek check failed: {e}",
  "开关是开的，但 Windows 的“启动应用”里把 Orvanta 关掉了：开机不会自动启动。请在任务管理器的“启动应用”里重新打开。":
    "The switch is on, but Windows turned Orvanta off under “Startup apps”: it will not start at login. Turn it back on under “Startup apps” in Task Manager.",
  "写在 Windows 的“启动应用”里（只对你这个 Windows 账户），不需要管理员权限；卸载时会一起删掉。也可以在任务管理器的“启动应用”里关掉。":
    "Registered under Windows “Startup apps” (for your Windows account only), no administrator rights needed; removed on uninstall. You can also turn it off under “Startup apps” in Task Manager.",
  "开关是开的，但桌面的“自动启动”里把 Orvanta 关掉了：开机不会自动启动。请在桌面设置的“自动启动”里重新打开。":
    "The switch is on, but the desktop turned Orvanta off under “Autostart”: it will not start at login. Turn it back on under “Autostart” in the desktop settings.",
  "写在桌面的“自动启动”里（只对你这个 Linux 账户），不需要管理员权限；卸载时会一起删掉。也可以在桌面设置的“自动启动”里关掉。":
    "Registered in the desktop's “Autostart” (for your Linux account only), no administrator rights needed; removed on uninstall. You can also turn it off under “Autostart” in the desktop settings.",
  "每行一个程序名，例如 gnome-terminal": "One program name per line, e.g. gnome-terminal",
  "会关掉窗口": "closes the window",
  "插件在 WhatsApp 网页里用它翻译输入框": "the extension uses it in WhatsApp Web to translate the input box",
  "插件在 WhatsApp 网页里用它回译": "the extension uses it in WhatsApp Web for back-translation",
  "最后要按一个字母、数字或 F1–F12": "End with a letter, a digit or F1–F12",
  "要带上 Ctrl、Alt 或 Win，不然打字时会被截走": "Include Ctrl, Alt or Win, or typing would trigger it",
  "Ctrl + 字母常被软件自己用（例如 Ctrl+C 复制），请再加上 Alt": "Programs use Ctrl + letter themselves (Ctrl+C copies); add Alt",
  "Win + 字母大多是 Windows 自己的快捷键，请再加上 Ctrl 或 Alt": "Win + letter is mostly taken by Windows itself; add Ctrl or Alt",
  "Win + 字母大多是桌面自己的快捷键，请再加上 Ctrl 或 Alt": "Win + letter is mostly taken by the desktop itself; add Ctrl or Alt",
  "{k} {why}，请换一个": "{k} {why}; choose another",
  "{k} 已经用在另一个功能上了": "{k} is already used by another action",
  "✗ {k} 被别的软件占用了，暂时用不了。Orvanta 会每 20 秒自动重试；也可以关掉占用它的软件，或者换一个快捷键。":
    "✗ {k} is taken by another program and cannot be used for now. Orvanta retries every 20 seconds; you can also close that program or choose another hotkey.",
  "请按下新的组合键…": "Press the new combination…",
  "按 Esc 取消": "Press Esc to cancel",
  "{k} 被别的软件占用了，请换一个": "{k} is taken by another program; choose another",
  "✓ 已改成 {k}": "✓ Changed to {k}",
  "✓ 已恢复默认快捷键": "✓ Default hotkeys restored",
  "DeepSeek 正在整理…": "DeepSeek is organising it…",
  "✓ 已整理到下面并保存。AI 还有几个问题，回答后资料会更全": "✓ Organised below and saved. The AI has a few questions; answering them makes the profile more complete",
  "✓ 已整理到下面并保存，看一下有没有不对的地方": "✓ Organised below and saved; check whether anything is wrong",
  "先在上面写几句介绍，或者粘贴公司资料": "First write a few sentences above, or paste a company profile",
  "先在框里写下回答": "First write your answer in the box",
  "对上次追问的回答：": "Answers to the last follow-up questions:",
  "至少选一种语言": "Choose at least one language",
  "先在“我的公司”里写上行业和主营产品，AI 才知道你需要哪些术语": "First describe your industry and main products under “My company”, so the AI knows which terms you need",
  "DeepSeek 正在生成…（大约半分钟）": "DeepSeek is generating… (about half a minute)",
  "✓ 生成了 {n} 个术语，勾选要的再点“加入选中的术语”": "✓ Generated {n} terms; tick the ones you want and click “Add selected terms”",
  "没有生成新的术语（可能都已经在术语表里了）": "No new terms were generated (they may all be in the glossary already)",
  "✓ 已加入 {n} 个术语": "✓ Added {n} terms",
  "✗ 文件太大（超过 5 MB），不是 Orvanta 的备份文件": "✗ The file is too large (over 5 MB) to be an Orvanta backup",
  "✗ 文件不是有效的备份（JSON 格式错误）": "✗ The file is not a valid backup (JSON format error)",
  "✗ 这不是 Orvanta 的备份文件": "✗ This is not an Orvanta backup file",
  "✓ 已导入 {s} 项设置": "✓ Imported {s} settings",
  "（含 API Key）": " (including API keys)",
  "；备份里没有 API Key（导出时没勾选“备份中包含 API Key”），请在下面填写":
    "; the backup holds no API keys (“Include API keys in the backup” was not ticked when exporting), please enter them on the engines page"
});

// ---- Backup import -------------------------------------------------------------------------
Object.assign(OV_EN, {
  "✓ 已导入 {l} 条语言记录和 {s} 项设置": "✓ Imported {l} chat language records and {s} settings"
});

// ---- Settings window paragraphs with markup, by their data-t name --------------------------------
Object.assign(OV_EN_HTML, {
  "dsk.company": "Translation, “Explain” and “Reply” all draw on this page. Where the profile gives no price or lead time, drafts leave “<b>[TBC]</b>” instead of making one up.",
  "dsk.gloss.empty": "<b>Your glossary is still empty.</b> Write down the usual terms of your trade, and Qwen-MT and DeepSeek will use them, so models, certificates and trade terms aren't translated a different way every time.<br>Not sure where to start? Click “Generate with AI” below.",
  "dsk.gloss.format": "One “<b>source = translation</b>” per line. Several languages on one line:<br>断路器 = en: circuit breaker | es: interruptor automático | pt: disjuntor<br>A translation without a language code is used for every language.",
  "dsk.phrase.privacy": "The keyboard listener <b>only recognises the semicolon pressed twice</b> (within half a second); it doesn't look at, record or store any other key, and it doesn't react in terminals, password fields or blocked apps.<br>Security software may warn about “keyboard monitoring”. If that bothers you, leave it off and use the hotkey above instead."
});

// ---- Account and sync (account.js, account-page.js, sync-ui.js) --------------------------------
Object.assign(OV_EN, {
  "Linux 桌面版": "Linux desktop",
  "Windows 桌面版": "Windows desktop",
  "服务器出了点问题，请稍后再试": "Something went wrong on the server. Please try again later.",
  "Orvanta 服务器没有响应，请稍后再试": "The Orvanta server did not answer. Please try again later.",
  "连不上 Orvanta 服务器，请检查网络后再试": "Cannot reach the Orvanta server. Check your connection and try again.",
  "这台电脑已经退出登录，请重新登录": "This computer has been signed out. Please sign in again.",
  "Orvanta-账号数据-{d}.json": "Orvanta-account-data-{d}.json",
  "{y} 年 {m} 月 {d} 日": "{m}/{d}/{y}",
  "{m} 月 {d} 日": "{m}/{d}",
  "刚刚": "just now",
  "{n} 小时前": "{n} h ago",
  "{n} 天前": "{n} days ago",
  "Chrome 插件": "Chrome extension",
  "其他设备": "Other device",
  "免费版": "Free",
  "{m}（{n} 秒后再试）": "{m} (try again in {n} s)",
  "{m}，还能试 {n} 次": "{m}, {n} tries left",
  "登录": "Sign in",
  "Orvanta 账号": "Orvanta account",
  "同步翻译设置": "Sync your settings",
  "{d}加入": "Joined {d}",
  "这台电脑还没开始同步": "This computer does not sync yet",
  "正在同步…": "Syncing…",
  "同步没成功：{e}（会自动重试）": "Sync failed: {e} (will retry)",
  "已同步 · {t}": "Synced · {t}",
  "有 {n} 处两台电脑改得不一样，待你确认": "{n} items were changed differently on two computers; please choose",
  "这台电脑": "This computer",
  "{d}登录 · {a}用过": "Signed in {d} · used {a}",
  "让这台设备退出登录": "Sign this device out",
  "退出这台": "Sign out",
  "确定退出这台？": "Sign it out?",
  "已让那台设备退出登录": "That device was signed out",
  "{n} 秒后可以重新发送": "You can resend in {n} s",
  "重新发送验证码": "Resend the code",
  "正在发送…": "Sending…",
  "获取验证码": "Get a code",
  "已重新发送验证码": "Code sent again",
  "正在登录…": "Signing in…",
  "同意并继续": "Agree and continue",
  "已登录，正在同步…": "Signed in, syncing…",
  "已登录。这台电脑先不同步，可以在账号页点“开始同步”": "Signed in. This computer does not sync for now; click “Start sync” on the account page any time",
  "验证码第 {n} 位": "Code digit {n}",
  "没有登录，照常使用": "Not signed in; everything works as before",
  "已登录": "Signed in",
  "已导出到：{x}": "Exported to: {x}",
  "导出失败：{e}": "Export failed: {e}",
  "已退出登录，这台电脑上的数据都还在": "Signed out; everything on this computer is still here",
  "再点一次确认注销": "Click again to delete",
  "账号已注销，云端的数据已经删除": "Account deleted; the data in the cloud is gone",
  "{n} 条术语": "{n} glossary terms",
  "{n} 条快捷话术": "{n} quick phrases",
  "{n} 行公司资料": "{n} company profile lines",
  "{n} 项设置": "{n} settings",
  "、": ", ",
  "，": ", ",
  "和账号里的数据合并？": "Merge with the data in your account?",
  "这台电脑上有 {a}；账号里有 {b}。合并后两边的都在；同一条不一样时以账号里的为准，这台电脑的那个放进“待你确认”。": "This computer has {a}; your account has {b}. After merging you keep both; where one item differs, the account's wins and this computer's goes to “To confirm”.",
  "合并": "Merge",
  "把这台电脑上的数据加到账号里？": "Add this computer's data to your account?",
  "这台电脑上有 {a}。加进去之后，在别的电脑上登录也能看到。": "This computer has {a}. Once added, you see it on every computer you sign in on.",
  "加到账号里": "Add to account",
  "先不加": "Not now",
  "这台电脑的（现在用的）": "This computer's (in use)",
  "账号里的（现在用的）": "The account's (in use)",
  "这台电脑的（太长，没有同步）": "This computer's (too long, not synced)",
  "另一台电脑的（现在用的）": "The other computer's (in use)",
  "另一台电脑的": "The other computer's",
  "这台电脑的": "This computer's",
  "就用这个": "Keep this",
  "改用这个": "Use this",
  "知道了": "OK",
  "已改用另一个，会同步到别的电脑": "Switched to the other one; it will sync to your other computers",
  "好的，就用现在这个": "OK, keeping the current one",
  "⚠ 有 {n} 处两台电脑改得不一样": "⚠ {n} items were changed differently on two computers",
  "现在用的是绿色那个，另一个没丢。选一个就行，选好会同步到别的电脑。": "The green one is in use; the other is not lost. Pick one and it syncs to your other computers.",
  "从账号里加了 {n} 条": "{n} added from your account",
  "传上去 {n} 条": "{n} uploaded",
  "{n} 项设置改成了账号里的": "{n} settings taken from your account",
  "{n} 处待你确认": "{n} to confirm",
  "同步好了：{x}": "Synced: {x}",
  "同步好了": "Synced",
  "有新版本 v{v}": "Version v{v} is available",
  "{d} 发布 · 你现在是 v{c}": "Released {d} · you have v{c}",
  "你现在是 v{c}": "You have v{c}",
  "已经是最新版本": "You have the latest version",
  "检查新版本": "Check for updates",
  "打开软件后会自动检查": "Checked automatically after start",
  "自动检查已关闭，可以点“现在检查”": "Automatic checks are off; click “Check now”",
  "{e}（{t}）": "{e} ({t})",
  "上次检查：{t}": "Last checked: {t}",
  "正在检查…": "Checking…",
  "现在检查": "Check now",
  "下载新版本": "Download the new version",
  "不同设备，共用一套翻译设置": "One set of translation settings on every device",
  "换电脑不丢数据": "Keep your data when you change computers",
  "登录后，可以在新电脑上恢复翻译设置、术语表、快捷话术和公司资料": "Sign in on a new computer to get back your translation settings, glossary, quick phrases and company profile",
  "插件和桌面版互通": "Extension and desktop work together",
  "在 WhatsApp 插件里添加的术语和话术，桌面版也能用": "Terms and phrases added in the WhatsApp extension work in the desktop app too",
  "多台电脑自动同步": "Automatic sync between computers",
  "公司和家里的电脑，改一边，另一边几秒后就变": "Change it at work and your home computer follows seconds later",
  "用邮箱登录": "Sign in with e-mail",
  "隐私政策": "Privacy policy",
  "同步": "Sync",
  "翻译设置、术语表、快捷话术和我的公司会在登录过的电脑之间自动同步。API Key 和聊天原文不会上传。": "Translation settings, glossary, quick phrases and company profile sync between the computers you signed in on. API keys and chat texts are never uploaded.",
  "立即同步": "Sync now",
  "开始同步": "Start sync",
  "先用的是后改的那个，另一个没丢，选一下就行": "The later change is in use; the other one is not lost, just pick one",
  "去看看": "Have a look",
  "登录的设备": "Signed-in devices",
  "电脑丢了或者不用了，在这里让它退出；它就不能再用这个账号。": "If a computer is lost or no longer used, sign it out here; it can no longer use this account.",
  "我的数据": "My data",
  "导出我的数据": "Export my data",
  "下载一个文件，里面是云端保存的全部内容": "Download a file with everything stored in the cloud",
  "导出": "Export",
  "退出登录": "Sign out",
  "注销账号…": "Delete account…",
  "‹ 返回": "‹ Back",
  "关闭": "Close",
  "登录 Orvanta": "Sign in to Orvanta",
  "你的邮箱": "Your e-mail",
  "邮箱只用来登录和发验证码，不会发广告，也不会给别人。": "Your e-mail is only used to sign in and send codes: no ads, never shared.",
  "没有账号的话，第一次登录就会自动创建。": "No account yet? Signing in the first time creates one.",
  "输入验证码": "Enter the code",
  "已发到": "Sent to",
  "10 分钟内有效": "Valid for 10 minutes",
  "欢迎！还差一步": "Welcome! One more step",
  "这是你第一次登录，请先看一下这两项。": "This is your first sign-in; please look at these two points.",
  "我已阅读并同意": "I have read and agree to the ",
  "《用户协议》": "Terms of use",
  "和": " and the ",
  "《隐私政策》": "Privacy policy",
  "我同意把账号数据存放在德国法兰克福的服务器": "I agree that my account data is stored on servers in Frankfurt, Germany",
  "这是 Orvanta 自己的服务器。数据加密保存，随时可以导出或注销。": "These are Orvanta's own servers. Data is stored encrypted; you can export or delete it at any time.",
  "不同意也没关系，": "If you do not agree, ",
  "不登录继续使用": "continue without signing in",
  "登录好了": "You are signed in",
  "这台电脑：Linux 桌面版": "This computer: Linux desktop",
  "这台电脑：Windows 桌面版": "This computer: Windows desktop",
  "完成": "Done",
  "取消": "Cancel",
  "退出后，这台电脑就不再连着这个账号。这台电脑上的设置、术语表和快捷话术都会保留。": "After signing out this computer is no longer linked to the account. Its settings, glossary and quick phrases stay.",
  "注销账号": "Delete account",
  "Linux 测试版": "Linux beta"
});

// ---- Update check (update.js, update-run.js, update-ui.js) -------------------------------------
Object.assign(OV_EN, {
  "Orvanta 有新版本 v{v}": "Orvanta v{v} is available",
  "打开设置 → 关于，看看更新了什么并下载": "Open Settings → About to see what changed and download it",
  "连不上官网，稍后再试": "Could not reach the website. Will try again later."
});

// ---- Paragraphs with markup, by their data-t name -------------------------------------------
Object.assign(OV_EN_HTML, {
});

// ---- Account paragraphs with markup (the account page and its sheets) ------------------------
Object.assign(OV_EN_HTML, {
  "dsk.acct.fine": "Everything works without an account; your data then stays on this computer. <b>API keys and chat texts are never uploaded.</b>",
  "dsk.acct.lead": "Enter your e-mail and we send you a 6-digit code.<br>No password needed.",
  "dsk.acct.spam": "Nothing arrived? Look in your <b>spam folder</b>. The sender is Orvanta (no-reply@orvanta.com).",
  "dsk.acct.stores": "<b>Stored:</b> e-mail, settings, glossary, quick phrases, company profile.<br><b>Never uploaded:</b> API keys, chat texts.",
  "dsk.acct.delete": "Deleting <b>removes the account and all its data in the cloud at once, for good</b>; every device is signed out. The data on this computer stays.<br>Export your data first if you need it."
});
