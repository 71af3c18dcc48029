'use strict';
// A throw-away certificate authority and a server certificate for 127.0.0.1 / localhost,
// made with the openssl command line into a temporary folder at test time.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

// Folders made here are removed when the process exits, whoever forgets to.
const madeFolders = new Set();
process.on('exit', () => {
  for (const folder of madeFolders) fs.rmSync(folder, { recursive: true, force: true });
});

/* Makes the CA and the server certificate in `dir` (default: a new temporary folder,
 * removed at exit or by remove()). */
function makeTestCa(dir) {
  const folder = dir || fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-standins-'));
  if (!dir) madeFolders.add(folder);
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(['req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '7',
    '-subj', '/CN=Orvanta test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], folder);
  openssl(['req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=localhost'], folder);
  fs.writeFileSync(path.join(folder, 'server.ext'), [
    'subjectAltName=IP:127.0.0.1,DNS:localhost',
    'basicConstraints=CA:FALSE',
    'keyUsage=critical,digitalSignature',
    'extendedKeyUsage=serverAuth',
    '',
  ].join('\n'));
  openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'server.pem', '-days', '7', '-extfile', 'server.ext'], folder);
  return {
    dir: folder,
    caPath: path.join(folder, 'ca.pem'),
    ca: fs.readFileSync(path.join(folder, 'ca.pem')),
    key: fs.readFileSync(path.join(folder, 'server.key')),
    cert: fs.readFileSync(path.join(folder, 'server.pem')),
    remove() {
      madeFolders.delete(folder);
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

module.exports = { makeTestCa };
