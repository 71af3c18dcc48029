'use strict';
// The maker's web site: the public version file the update check reads. Tests set what it
// names with `control.setFile(json)` (or script a status); by default it names 0.3.0.
let file;
function reset() {
  file = { version: '0.3.0', date: '2026-10-21', notes: ['首个版本'], notes_en: ['First release'] };
}
reset();

module.exports = {
  names: ['site'],
  routes: { 'GET /update-desktop.json': () => ({ json: file }) },
  control: { reset, setFile: (f) => { file = f; } },
};
