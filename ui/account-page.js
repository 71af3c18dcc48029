// The account page of the settings window: the sidebar row, the signed-out and signed-in
// forms, the devices, export, sign-out and deletion, the sync state, and the sheets (sign-in
// in four steps, start sync, sign out, delete). Destructive actions arm in two steps.
// E-mail addresses, device names and service messages are set as text, never as markup.

Object.assign(OV_ICONS, {
  person: '<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>',
  puzzle: '<path d="M5 8h3.5a2 2 0 1 1 4 0H16v3.5a2 2 0 1 1 0 4V19H5z"/>',
  monitor: '<rect x="3" y="4.5" width="18" height="12" rx="1.5"/><path d="M8.5 20h7M12 16.5V20"/>'
});

var ovAccountPage = (function () {
  var $ = function (id) { return document.getElementById(id); };
  var account = null;
  var syncing = false;
  var syncingTimer = null;
  var lastCheck = -Infinity;
  var busy = false;
  var step = 0;
  var lastEmail = "";
  var countdown = null;

  // ---- Small helpers ----------------------------------------------------------------------

  function status(el, text, verdict) {
    if (!el) return;
    el.className = "status" + (text && verdict ? " " + verdict : "");
    el.textContent = text || "";
  }

  function spin(button, text) {
    button.textContent = "";
    var s = document.createElement("span");
    s.className = "spin";
    button.appendChild(s);
    button.appendChild(document.createTextNode(text));
  }

  function failText(res) {
    var e = res.error || {};
    if (e.code === "too_many" && e.retry_after != null) return tr("{m}（{n} 秒后再试）", { m: e.message, n: e.retry_after });
    if (e.code === "code_wrong" && e.attempts_left != null) return tr("{m}，还能试 {n} 次", { m: e.message, n: e.attempts_left });
    return e.message;
  }

  function armed(button) {
    return button.classList.contains("confirm");
  }

  function arm(button, text) {
    if (!button.dataset.label) button.dataset.label = button.textContent;
    button.textContent = text;
    button.classList.add("confirm");
  }

  function disarm(button) {
    if (button.dataset.label) button.textContent = button.dataset.label;
    button.classList.remove("confirm");
  }

  // ---- Painting ---------------------------------------------------------------------------

  function paint() {
    var nav = $("acctNav");
    var ava = nav && nav.querySelector(".ava");
    if (ava) {
      ava.textContent = "";
      ava.classList.toggle("me", !!account);
      if (account) ava.textContent = ovAvatarLetter(account.email);
      else ava.appendChild(ovIconEl("person"));
    }
    if ($("acctNavTitle")) $("acctNavTitle").textContent = account ? account.email : tr("登录");
    if ($("acctNavSub")) $("acctNavSub").textContent = account ? tr("Orvanta 账号") : tr("同步翻译设置");
    $("acctOut").hidden = !!account;
    $("acctIn").hidden = !account;
    if (!account) return;
    $("acctLetter").textContent = ovAvatarLetter(account.email);
    $("acctEmail").textContent = account.email;
    $("acctPlan").textContent = ovPlanLabel(account.plan);
    $("acctSince").textContent = account.created_at ? tr("{d}加入", { d: ovDateLong(account.created_at) }) : "";
  }

  async function paintSync() {
    if (!account) return;
    var got = await OV_STORE.get({ ovSyncOn: null, ovSyncState: null, ovSyncConflicts: [] });
    var on = got.ovSyncOn === true;
    var st = got.ovSyncState;
    var dot = $("syncDot");
    dot.className = "sync-dot";
    var text;
    if (!on) {
      dot.classList.add("off");
      text = tr("这台电脑还没开始同步");
    } else if (syncing || !st) {
      dot.classList.add("busy");
      text = tr("正在同步…");
    } else if (st.ok === false) {
      dot.classList.add("err");
      text = tr("同步没成功：{e}（会自动重试）", { e: st.error });
    } else {
      text = tr("已同步 · {t}", { t: ovAgoSince(Math.floor(Number(st.at) / 1000)) });
    }
    $("syncText").textContent = text;
    $("syncStartBtn").hidden = on;
    $("syncNowBtn").hidden = !on;
    var list = Array.isArray(got.ovSyncConflicts) ? got.ovSyncConflicts : [];
    $("syncConfRow").hidden = !list.length;
    if (list.length) {
      $("syncConfText").textContent = tr("有 {n} 处两台电脑改得不一样，待你确认", { n: list.length });
      $("syncConfGo").dataset.kind = list[0].kind;
    }
  }

  function signedOut(message) {
    account = null;
    paint();
    paintSync().catch(function () {});
    if (message) ovToast(message, 3500);
  }

  function failed(res, line) {
    if (res.error && res.error.code === "signed_out") {
      signedOut(res.error.message);
      return true;
    }
    if (line) status(line, failText(res), "err");
    return false;
  }

  // ---- Checking with the service -------------------------------------------------------------

  function deviceRow(d) {
    var li = document.createElement("li");
    li.className = "dev";
    li.appendChild(ovIconEl(d.kind === "extension" ? "puzzle" : "monitor"));
    var body = document.createElement("div");
    body.className = "dev-body";
    var name = document.createElement("b");
    name.textContent = ovDeviceLabel(d);
    body.appendChild(name);
    if (d.current) {
      var chip = document.createElement("span");
      chip.className = "chip acc";
      chip.textContent = tr("这台电脑");
      body.appendChild(chip);
    }
    var line = document.createElement("div");
    line.className = "dev-line";
    line.textContent = tr("{d}登录 · {a}用过", { d: ovDateShort(d.created_at), a: d.current ? tr("刚刚") : ovAgoSince(d.last_used_at) });
    body.appendChild(line);
    li.appendChild(body);
    if (!d.current) li.appendChild(revokeButton(d, li));
    return li;
  }

  function revokeButton(d, li) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "btn secondary small";
    b.title = tr("让这台设备退出登录");
    b.textContent = tr("退出这台");
    b.addEventListener("click", async function () {
      if (!armed(b)) {
        arm(b, tr("确定退出这台？"));
        setTimeout(function () { if (li.isConnected && armed(b)) disarm(b); }, 3000);
        return;
      }
      b.disabled = true;
      var res = await ovRevokeDevice(d.id);
      if (res.ok) {
        li.remove();
        ovToast(tr("已让那台设备退出登录"));
        return;
      }
      b.disabled = false;
      failed(res, $("devStatus"));
    });
    return b;
  }

  async function refresh() {
    if (!account) return;
    lastCheck = Date.now();
    var list = $("devList");
    list.textContent = "";
    var sk = document.createElement("li");
    var bar = document.createElement("i");
    bar.className = "sk";
    bar.style.width = "60%";
    sk.appendChild(bar);
    list.appendChild(sk);
    status($("devStatus"), "");
    var res = await ovAccountMe();
    if (!res.ok) {
      if (failed(res, null)) return;
      list.textContent = "";
      status($("devStatus"), res.error.message, "err");
      return;
    }
    account = ovAccountInfo(res.data.user);
    paint();
    paintSync().catch(function () {});
    list.textContent = "";
    (Array.isArray(res.data.devices) ? res.data.devices : []).forEach(function (d) { list.appendChild(deviceRow(d)); });
  }

  // ---- Sheets -----------------------------------------------------------------------------

  function openSheet(id) {
    ["loginSheet", "syncSheet", "logoutSheet", "deleteSheet"].forEach(function (s) { $(s).hidden = s !== id; });
    $("sheetScrim").hidden = false;
  }

  function shown() {
    if ($("sheetScrim").hidden) return null;
    return ["loginSheet", "syncSheet", "logoutSheet", "deleteSheet"].find(function (s) { return !$(s).hidden; }) || null;
  }

  function closeSheet() {
    $("sheetScrim").hidden = true;
    stopCountdown();
    $("sheetScrim").querySelectorAll("button.confirm").forEach(disarm);
  }

  // ---- Sign-in ----------------------------------------------------------------------------

  function cells() {
    return Array.from(document.querySelectorAll("#loginCode input"));
  }

  function goStep(n) {
    var forward = n >= step;
    step = n;
    document.querySelectorAll("#loginSheet .step-pg").forEach(function (pg, i) {
      pg.hidden = i !== n;
      pg.classList.remove("in-right", "in-left");
      if (i === n) pg.classList.add(forward ? "in-right" : "in-left");
    });
    document.querySelectorAll("#loginDots i").forEach(function (dot, i) { dot.classList.toggle("on", i === n); });
    $("loginBack").hidden = n === 0 || n === 3;
    setTimeout(function () {
      if (n === 0) $("loginEmail").focus();
      if (n === 1 && cells()[0]) cells()[0].focus();
    }, 30);
  }

  function clearCells() {
    cells().forEach(function (c) { c.value = ""; c.disabled = false; });
    $("loginCode").classList.remove("bad", "shake");
  }

  function openLogin() {
    $("loginEmail").value = lastEmail;
    $("loginSend").disabled = !ovValidEmail(lastEmail);
    status($("loginEmailErr"), "");
    status($("loginCodeErr"), "");
    clearCells();
    $("ckTerms").checked = false;
    $("ckCross").checked = false;
    $("agTerms").classList.remove("on");
    $("agCross").classList.remove("on");
    $("loginAgree").disabled = true;
    openSheet("loginSheet");
    goStep(0);
  }

  function stopCountdown() {
    if (countdown) clearInterval(countdown);
    countdown = null;
  }

  function startCountdown(n) {
    stopCountdown();
    var left = n;
    var el = $("loginResend");
    var show = function () {
      el.textContent = "";
      if (left > 0) {
        el.textContent = tr("{n} 秒后可以重新发送", { n: left });
        return;
      }
      stopCountdown();
      var b = document.createElement("button");
      b.type = "button";
      b.className = "ov-link";
      b.textContent = tr("重新发送验证码");
      b.addEventListener("click", resend);
      el.appendChild(b);
    };
    show();
    countdown = setInterval(function () {
      left -= 1;
      show();
    }, 1000);
  }

  async function send() {
    if (busy || $("loginSend").disabled) return;
    var email = $("loginEmail").value.trim().toLowerCase();
    busy = true;
    $("loginSend").disabled = true;
    spin($("loginSend"), tr("正在发送…"));
    var res = await ovLoginStart(email);
    busy = false;
    $("loginSend").textContent = tr("获取验证码");
    $("loginSend").disabled = !ovValidEmail($("loginEmail").value);
    if (!res.ok) {
      status($("loginEmailErr"), failText(res), "err");
      return;
    }
    lastEmail = email;
    $("loginEmailShow").textContent = email;
    $("loginDoneEmail").textContent = email;
    clearCells();
    goStep(1);
    startCountdown(60);
  }

  async function resend() {
    if (busy) return;
    busy = true;
    var res = await ovLoginStart(lastEmail);
    busy = false;
    if (res.ok) {
      ovToast(tr("已重新发送验证码"));
      startCountdown(60);
      return;
    }
    status($("loginCodeErr"), failText(res), "err");
    var retry = Number(res.error.retry_after);
    startCountdown(retry > 0 ? retry : 60);
  }

  function codeFailed(res) {
    var box = $("loginCode");
    box.classList.remove("shake");
    void box.offsetWidth; // restart the animation
    box.classList.add("bad", "shake");
    status($("loginCodeErr"), failText(res), "err");
    setTimeout(function () {
      clearCells();
      if (cells()[0]) cells()[0].focus();
    }, 450);
  }

  async function verify() {
    var code = cells().map(function (c) { return c.value; }).join("");
    if (busy || !/^\d{6}$/.test(code)) return;
    busy = true;
    cells().forEach(function (c) { c.disabled = true; });
    var res = await ovLoginVerify(lastEmail, code, false);
    busy = false;
    if (res.ok) return done(res);
    if (res.needConsent) {
      goStep(2);
      return;
    }
    cells().forEach(function (c) { c.disabled = false; });
    codeFailed(res);
  }

  async function agree() {
    if (busy) return;
    busy = true;
    var b = $("loginAgree");
    b.disabled = true;
    spin(b, tr("正在登录…"));
    var code = cells().map(function (c) { return c.value; }).join("");
    var res = await ovLoginVerify(lastEmail, code, true);
    busy = false;
    b.textContent = tr("同意并继续");
    b.disabled = !($("ckTerms").checked && $("ckCross").checked);
    if (res.ok) return done(res);
    goStep(1);
    cells().forEach(function (c) { c.disabled = false; });
    codeFailed(res);
  }

  async function done(res) {
    stopCountdown();
    account = ovAccountInfo(res.data.user);
    paint();
    goStep(3);
    var asked = await ovSyncUi.ask($("loginSyncAsk"), function (on) {
      closeSheet();
      ovToast(on ? tr("已登录，正在同步…") : tr("已登录。这台电脑先不同步，可以在账号页点“开始同步”"), 3500);
      refresh();
    });
    $("loginDone").hidden = asked;
    if (asked) setTimeout(function () { $("loginSyncAsk").querySelector(".sa-yes").focus(); }, 50);
    else $("loginDone").focus();
  }

  function typeInCell(i) {
    var list = cells();
    var c = list[i];
    var digits = c.value.replace(/\D/g, "");
    c.value = digits ? digits[digits.length - 1] : "";
    $("loginCode").classList.remove("bad", "shake");
    status($("loginCodeErr"), "");
    if (c.value && list[i + 1]) list[i + 1].focus();
    verify();
  }

  function pasteInCells(e) {
    var text = (e.clipboardData || window.clipboardData).getData("text") || "";
    var digits = text.replace(/\D/g, "").slice(0, 6).split("");
    if (!digits.length) return;
    e.preventDefault();
    var list = cells();
    digits.forEach(function (d, i) { list[i].value = d; });
    list[Math.min(digits.length, 5)].focus();
    verify();
  }

  function keyInCell(e, i) {
    var list = cells();
    if (e.key === "Backspace" && !list[i].value && i > 0) {
      list[i - 1].value = "";
      list[i - 1].focus();
      e.preventDefault();
    } else if (e.key === "ArrowLeft" && i > 0) list[i - 1].focus();
    else if (e.key === "ArrowRight" && i < list.length - 1) list[i + 1].focus();
  }

  // ---- Wiring -----------------------------------------------------------------------------

  function wireLogin() {
    $("loginOpen").addEventListener("click", openLogin);
    $("loginBack").addEventListener("click", function () { if (step > 0) goStep(step - 1); });
    $("loginEmail").addEventListener("input", function () {
      $("loginSend").disabled = busy || !ovValidEmail($("loginEmail").value);
      status($("loginEmailErr"), "");
    });
    $("loginEmail").addEventListener("keydown", function (e) { if (e.key === "Enter") send(); });
    $("loginSend").addEventListener("click", send);
    cells().forEach(function (c, i) {
      c.setAttribute("aria-label", tr("验证码第 {n} 位", { n: i + 1 }));
      c.addEventListener("input", function () { typeInCell(i); });
      c.addEventListener("keydown", function (e) { keyInCell(e, i); });
      c.addEventListener("paste", pasteInCells);
    });
    [["ckTerms", "agTerms"], ["ckCross", "agCross"]].forEach(function (pair) {
      $(pair[0]).addEventListener("change", function () {
        $(pair[1]).classList.toggle("on", $(pair[0]).checked);
        $("loginAgree").disabled = busy || !($("ckTerms").checked && $("ckCross").checked);
      });
    });
    $("loginAgree").addEventListener("click", agree);
    $("loginNoAgree").addEventListener("click", function () {
      closeSheet();
      ovToast(tr("没有登录，照常使用"));
    });
    $("loginDone").addEventListener("click", function () {
      closeSheet();
      ovToast(tr("已登录"));
      refresh();
    });
  }

  function wireAccount() {
    $("syncNowBtn").addEventListener("click", function () {
      syncing = true;
      paintSync().catch(function () {});
      ovSyncUi.kick();
      clearTimeout(syncingTimer);
      syncingTimer = setTimeout(function () {
        if (!syncing) return;
        syncing = false;
        paintSync().catch(function () {});
      }, 20000);
    });
    $("syncStartBtn").addEventListener("click", async function () {
      openSheet("syncSheet");
      var asked = await ovSyncUi.ask($("sheetSyncAsk"), function (on) {
        closeSheet();
        if (on) ovToast(tr("正在同步…"));
      });
      if (!asked) {
        closeSheet();
        ovToast(tr("正在同步…"));
      }
    });
    $("syncConfGo").addEventListener("click", function () {
      var item = document.querySelector('.nav[data-page="' + ovSyncUi.page($("syncConfGo").dataset.kind) + '"]');
      if (item) item.click();
    });
    $("acctExport").addEventListener("click", async function () {
      var b = $("acctExport");
      b.disabled = true;
      var res = await ovExportAccount();
      if (!res.ok) {
        b.disabled = false;
        ovToast(res.error.message, 3500, "error");
        if (res.error.code === "signed_out") signedOut();
        return;
      }
      try {
        var path = await ovInvoke("save_download", { name: ovExportFileName(), content: ovExportContent(res.data) });
        ovToast(tr("已导出到：{x}", { x: path }), 4000);
      } catch (e) {
        ovToast(tr("导出失败：{e}", { e: e && e.message ? e.message : String(e) }), 4000, "error");
      }
      b.disabled = false;
    });
    $("acctLogout").addEventListener("click", function () { openSheet("logoutSheet"); });
    $("logoutYes").addEventListener("click", async function () {
      $("logoutYes").disabled = true;
      await ovLogout();
      $("logoutYes").disabled = false;
      closeSheet();
      signedOut(tr("已退出登录，这台电脑上的数据都还在"));
    });
    $("acctDelete").addEventListener("click", function () {
      status($("deleteStatus"), "");
      openSheet("deleteSheet");
    });
    $("deleteYes").addEventListener("click", async function () {
      var b = $("deleteYes");
      if (!armed(b)) {
        arm(b, tr("再点一次确认注销"));
        return;
      }
      b.disabled = true;
      var res = await ovDeleteAccount();
      b.disabled = false;
      if (!res.ok) {
        if (!failed(res, null)) status($("deleteStatus"), res.error.message, "err");
        return;
      }
      closeSheet();
      signedOut(tr("账号已注销，云端的数据已经删除"));
    });
  }

  function wireSheets() {
    document.querySelectorAll("[data-sheet-close]").forEach(function (b) { b.addEventListener("click", closeSheet); });
    $("sheetScrim").addEventListener("mousedown", function (e) {
      if (e.target === $("sheetScrim") && shown() !== "loginSheet") closeSheet();
    });
    document.addEventListener("keydown", function (e) {
      if (e.key === "Escape" && shown()) closeSheet();
    });
    document.querySelectorAll("#page-account [data-site], #sheetScrim [data-site]").forEach(function (a) {
      a.addEventListener("click", function (e) {
        e.preventDefault();
        e.stopPropagation();
        ovInvoke("open_site", { page: a.dataset.site }).catch(function () {});
      });
    });
  }

  async function onStoreChanged(keys) {
    var list = Array.isArray(keys) ? keys : [];
    if (list.indexOf("ovSyncState") >= 0) syncing = false;
    if (list.indexOf("ovAccount") >= 0 || list.indexOf("ovRefresh") >= 0) {
      var now = await ovAccountLocal();
      if (!!now !== !!account || (now && account && now.email !== account.email)) {
        account = now;
        paint();
      }
    }
    if (["ovSyncState", "ovSyncOn", "ovSyncConflicts", "ovAccount", "ovRefresh"].some(function (k) { return list.indexOf(k) >= 0; })) {
      paintSync().catch(function () {});
    }
  }

  async function start() {
    account = await ovAccountLocal();
    paint();
    await paintSync();
    wireLogin();
    wireAccount();
    wireSheets();
    $("acctNav").addEventListener("click", function () {
      if (account && Date.now() - lastCheck > 30000) refresh();
    });
    ovListen("store:changed", onStoreChanged).catch(function () {});
    setInterval(function () { paintSync().catch(function () {}); }, 30000);
    if (account && $("acctNav").classList.contains("on")) refresh();
  }

  var ready = start();
  return { ready: ready, refresh: refresh };
})();
