// Line icons by name, the toast message and the pop-up menu of the desktop pages.
// Each drawing is the inner markup of a 24-unit SVG, strokes only; the class "i" of theme.css
// sizes it to 16 px and strokes it in the current text colour.

var OV_ICONS = {
  quiet: '<path d="M7 16v-5a5 5 0 0 1 10 0v5l2 2H5z"/><path d="M10 20.5h4"/><path d="M4 4l16 16"/>',
  moon: '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"/>',
  package: '<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5l8 4.5 8-4.5"/><path d="M12 12v9"/><path d="M8 5.3l8 4.5"/>',
  translate: '<path d="M3 6h8M7 4v2"/><path d="M9.5 6c-.6 3.6-2.6 6.2-6 8"/><path d="M5 8.5c1 2.5 3 4.5 6 5.5"/><path d="M13 20l4-9 4 9"/><path d="M14.5 17h5"/>',
  spark: '<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/><path d="M18 14.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z"/>',
  info: '<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><path d="M12 7.6v.1"/>',
  more: '<circle cx="5" cy="12" r="1"/><circle cx="12" cy="12" r="1"/><circle cx="19" cy="12" r="1"/>',
  copy: '<rect x="8.5" y="8.5" width="12" height="12" rx="2.5"/><path d="M15.5 8.5V6A2.5 2.5 0 0 0 13 3.5H6A2.5 2.5 0 0 0 3.5 6v7A2.5 2.5 0 0 0 6 15.5h2.5"/>',
  book: '<path d="M5 4.5h11.5a1.5 1.5 0 0 1 1.5 1.5v14H6.5A1.5 1.5 0 0 1 5 18.5z"/><path d="M5 18.5A1.5 1.5 0 0 1 6.5 17H18"/><path d="M9 8.5h5"/>',
  plus: '<path d="M12 5v14"/><path d="M5 12h14"/>',
  flag: '<path d="M5.5 21V4"/><path d="M5.5 4.5h11l-2.2 4 2.2 4h-11"/>',
  left: '<path d="M14.5 5.5L8 12l6.5 6.5"/>',
  right: '<path d="M9.5 5.5L16 12l-6.5 6.5"/>',
  down: '<path d="M5.5 9.5L12 16l6.5-6.5"/>',
  updown: '<path d="M8 9.5l4-4 4 4"/><path d="M8 14.5l4 4 4-4"/>',
  check: '<path d="M5 12.5l4.5 4.5L19 7.5"/>',
  swap: '<path d="M4 8.5h14.5L15 5"/><path d="M20 15.5H5.5L9 19"/>',
  undo: '<path d="M8.5 13.5L4 9l4.5-4.5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
  redo: '<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4.5H15"/>',
  search: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5l5 5"/>',
  key: '<circle cx="7.5" cy="15.5" r="4"/><path d="M10.5 12.5L20 3"/><path d="M16 7l3 3"/><path d="M13.5 9.5l2 2"/>',
  building: '<path d="M5 21V3.5h10V21"/><path d="M15 9h4.5v12"/><path d="M3 21h18"/><path d="M8 7.5h1M11 7.5h1M8 11.5h1M11 11.5h1M8 15.5h1M11 15.5h1"/>',
  globe: '<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.4 2.6 3.7 5.6 3.7 9s-1.3 6.4-3.7 9c-2.4-2.6-3.7-5.6-3.7-9S9.6 5.6 12 3z"/>',
  cursor: '<rect x="2.5" y="7" width="19" height="10" rx="5"/><path d="M8 12h.01M12 12h.01M16 12h.01"/>',
  keyboard: '<rect x="2.5" y="6" width="19" height="12" rx="2"/><path d="M6.5 10h.01M10 10h.01M14 10h.01M17.5 10h.01"/><path d="M8 14h8"/>',
  chat: '<path d="M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H9.5L5 19.5V16h.5A1.5 1.5 0 0 1 4 14.5z"/>',
  calendar: '<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17"/><path d="M8 3v4M16 3v4"/>',
  box: '<path d="M12 3.5v11"/><path d="M7.5 10l4.5 4.5 4.5-4.5"/><path d="M5 20h14"/>',
  alert: '<path d="M10.3 4.5a2 2 0 0 1 3.4 0l7.6 13.2A2 2 0 0 1 19.6 20.5H4.4a2 2 0 0 1-1.7-2.8z"/><path d="M12 10v4"/><path d="M12 17.2v.1"/>',
  sun: '<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>',
  tray: '<path d="M3.5 13l2.8-7.5h11.4l2.8 7.5V19a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19z"/><path d="M3.5 13H8l1.5 2.5h5L16 13h4.5"/>',
  clock: '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>',
  merge: '<path d="M6 3.5v4a6 6 0 0 0 6 6 6 6 0 0 0 6-6v-4"/><path d="M12 13.5v7"/><path d="M8.5 17l3.5 3.5 3.5-3.5"/>',
  trash: '<path d="M4 7h16"/><path d="M9 7V4.5h6V7"/><path d="M6 7l1 13h10l1-13"/><path d="M10 11v5M14 11v5"/>',
  pause: '<path d="M9 5v14"/><path d="M15 5v14"/>',
  hide: '<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6l12.8 12.8"/>',
  gear: '<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="6.5"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>',
  pen: '<path d="M4 20l1-4.5L15.8 4.7a2.1 2.1 0 0 1 3 3L8 18.5z"/><path d="M14 6.5l3.5 3.5"/>',
  tone: '<path d="M2.5 12l3-5 3.2 10 3.3-10 3.3 10L18.5 7l3 5"/>',
  doc: '<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/><path d="M9 12.5h7M9 16.5h7"/>',
  shield: '<path d="M12 3l8 3v6c0 4.5-3.4 8-8 9-4.6-1-8-4.5-8-9V6z"/>'
};

var OV_SVG_NS = "http://www.w3.org/2000/svg";

function ovIconDrawing(name) {
  return ovOwn(OV_ICONS, name) ? OV_ICONS[name] : "";
}

function ovIconClass(cls) {
  return cls ? "i " + cls : "i";
}

function ovIcon(name, cls) {
  return '<svg class="' + ovIconClass(cls) + '" viewBox="0 0 24 24" aria-hidden="true" focusable="false">' +
    ovIconDrawing(name) + "</svg>";
}

function ovIconEl(name, cls) {
  var svg = document.createElementNS(OV_SVG_NS, "svg");
  svg.setAttribute("class", ovIconClass(cls));
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  svg.setAttribute("focusable", "false");
  // The drawings are fixed markup of this file, never outside text.
  svg.innerHTML = ovIconDrawing(name);
  return svg;
}

var ovToastTimer = null;

// Shows a short message at the bottom of the page. `kind` "error" shows a warning mark instead
// of the tick, so a failure does not read as a success.
function ovToast(text, ms, kind) {
  var el = document.getElementById("ov-toast");
  if (!el) {
    el = document.createElement("div");
    el.id = "ov-toast";
    el.className = "toast";
    el.setAttribute("role", "status");
    el.setAttribute("aria-live", "polite");
    document.body.appendChild(el);
  }
  var mark = document.createElement("span");
  var failed = kind === "error";
  mark.className = failed ? "err" : "ok";
  mark.textContent = failed ? "!" : "✓";
  el.textContent = "";
  el.appendChild(mark);
  el.appendChild(document.createTextNode(text == null ? "" : String(text)));
  el.classList.toggle("error", failed);
  el.classList.add("show");
  clearTimeout(ovToastTimer);
  ovToastTimer = setTimeout(function () {
    el.classList.remove("show");
  }, ms > 0 ? ms : 2400);
  return el;
}

// Closes every open menu together with its press listener on the document (a menu only taken
// out of the page would leave that listener, holding the menu, until the next press).
function ovCloseMenus() {
  var open = document.querySelectorAll(".menu");
  for (var i = 0; i < open.length; i++) {
    if (typeof open[i].ovClose === "function") open[i].ovClose();
    else open[i].remove();
  }
}

// A pop-up menu under `anchor`; `items` are "-" (a separator) or { label, value, checked, note }.
// At most one menu is open; a press outside it closes it.
function ovMenu(anchor, items, onPick) {
  ovCloseMenus();

  var menu = document.createElement("div");
  menu.className = "menu";
  menu.setAttribute("role", "menu");
  (items || []).forEach(function (item) {
    if (item === "-") {
      var sep = document.createElement("div");
      sep.className = "msep";
      sep.setAttribute("role", "separator");
      menu.appendChild(sep);
      return;
    }
    var b = document.createElement("button");
    b.type = "button";
    b.setAttribute("role", "menuitem");
    var ck = document.createElement("span");
    ck.className = "ck";
    ck.textContent = item.checked ? "✓" : "";
    var label = document.createElement("span");
    label.className = "ml";
    label.textContent = item.label == null ? "" : String(item.label);
    b.appendChild(ck);
    b.appendChild(label);
    if (item.note) {
      var note = document.createElement("span");
      note.className = "mnote";
      note.textContent = String(item.note);
      b.appendChild(note);
    }
    b.addEventListener("click", function (e) {
      e.stopPropagation();
      close();
      if (typeof onPick === "function") onPick(item.value);
    });
    menu.appendChild(b);
  });

  document.body.appendChild(menu);
  var w = menu.offsetWidth;
  var h = menu.offsetHeight;
  var r = anchor.getBoundingClientRect();
  var left = Math.max(4, Math.min(r.left, window.innerWidth - w - 4));
  var top = r.bottom + 4;
  if (r.bottom + h + 6 > window.innerHeight) top = Math.max(4, r.top - h - 4);
  menu.style.position = "fixed";
  menu.style.left = left + "px";
  menu.style.top = top + "px";

  function onPress(e) {
    if (menu.contains(e.target)) return;
    close();
  }
  function close() {
    menu.remove();
    document.removeEventListener("mousedown", onPress, true);
  }
  menu.ovClose = close;
  // From the next turn on, so the press that opened the menu does not close it.
  setTimeout(function () {
    if (menu.isConnected) document.addEventListener("mousedown", onPress, true);
  }, 0);
  return menu;
}
