'use strict';
// Speed of a translate call answered from the cache (run by hand:
// node tests/bench-ui/engine-cache.bench.js). Includes the settings read through the
// page bridge (a fake shell that answers at once) and a cache of 3,000 entries.
const { loadScripts } = require('../ui/support/loader');

async function main() {
  const cache = {};
  for (let i = 0; i < 3000; i++) cache['deepl|ZH-HANS||text ' + i] = { detected: 'EN', text: '文本 ' + i };
  const page = loadScripts(['shared/i18n.js', 'shared/common.js', 'i18n-desktop.js', 'host.js', 'shared/engine.js'], {
    store: { apiKey: 'k', uiLang: 'zh', qzebCache: cache },
    fetch: () => { throw new Error('a cached call must not reach the network'); },
  });
  const call = () => page.eval('translate({ texts: ["text 1234"], target: "ZH-HANS" })');
  await call(); // loads the cache
  const minMs = 2000;
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minMs) {
    await call();
    runs++;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  }
  console.log(`translate from the cache: ${(elapsed * 1000 / runs).toFixed(1)} µs per call (${runs} calls)`);
  page.close();
}

main().catch((err) => { console.error(err); process.exit(1); });
