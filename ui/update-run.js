// The update check's timer in the toolbar window: 30 s after load, then every 3 hours, and
// at once when the automatic check is switched (back) on. Failures are recorded in the
// record by the check itself and otherwise ignored here.
(function ovDeskUpdateTimer() {
  var run = function () { ovDeskCheckUpdate(false).catch(function () {}); };
  ovListen("store:changed", function (keys) {
    if (Array.isArray(keys) && keys.indexOf("updateCheck") >= 0) run();
  }).catch(function () {});
  setTimeout(run, 30000);
  setInterval(run, 10800000);
})();
