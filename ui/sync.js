// The background settings sync of the toolbar window, which stays loaded for the life of
// the program. One round at a time; a request during a round becomes one more round 1 s
// after it. Its listeners are registered at once, before anything is read.

var OV_SYNC_LOOP = {
  timer: null,
  running: false,
  again: false,
  access: { get: function (d) { return OV_STORE.get(d); }, set: function (p) { return OV_STORE.set(p); }, authed: ovAuthed }
};

function ovSyncPageDefaults() {
  return Object.assign({}, QZEB_DEFAULTS, OV_DESKTOP_DEFAULTS);
}

// Scheduling a run replaces any pending one.
function ovSyncSchedule(ms) {
  if (OV_SYNC_LOOP.timer !== null) clearTimeout(OV_SYNC_LOOP.timer);
  OV_SYNC_LOOP.timer = setTimeout(function () {
    OV_SYNC_LOOP.timer = null;
    ovSyncRun();
  }, ms);
}

async function ovSyncRun() {
  if (OV_SYNC_LOOP.running) {
    OV_SYNC_LOOP.again = true;
    return;
  }
  OV_SYNC_LOOP.running = true;
  try {
    await ovSyncRound(OV_SYNC_LOOP.access, ovSyncPageDefaults());
  } catch (e) {
    var message = e && typeof e === "object" && "message" in e ? String(e.message) : String(e);
    try {
      await OV_STORE.set({ ovSyncState: { ok: false, error: message, failedAt: Date.now() } });
    } catch (ignored) {
      // Nothing more to record; the next round tries again.
    }
  } finally {
    OV_SYNC_LOOP.running = false;
    if (OV_SYNC_LOOP.again) {
      OV_SYNC_LOOP.again = false;
      ovSyncSchedule(1000);
    }
  }
}

async function ovSyncOnStoreChanged(keys) {
  var list = Array.isArray(keys) ? keys : [];
  if (list.indexOf("ovSyncOn") >= 0 || list.indexOf("ovAccount") >= 0) {
    ovSyncSchedule(1500);
    return;
  }
  try {
    if (await ovSyncNoteChange(OV_SYNC_LOOP.access, ovSyncPageDefaults(), list)) ovSyncSchedule(10000);
  } catch (e) {
    // A store that cannot be read now is read again by the 5-minute round.
  }
}

(function ovSyncStart() {
  ovListen("store:changed", ovSyncOnStoreChanged).catch(function () {});
  ovListen("sync:now", function () { ovSyncRun(); }).catch(function () {});
  if (typeof addEventListener === "function") addEventListener("online", function () { ovSyncSchedule(2000); });
  ovSyncSchedule(3000);
  setInterval(function () { ovSyncRun(); }, 300000);
})();
