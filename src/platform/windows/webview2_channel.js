// The page API's channel on WebView2. The page API (page_api.js, the same text on every
// shell) posts each message to window.webkit.messageHandlers.ov and awaits the answer's
// JSON text, as WebKit's reply-carrying script messages give it. WebView2 carries text one
// way at a time (window.chrome.webview.postMessage and the "message" event), so each
// message goes out with a number and its answer comes back with that number; every other
// text from the native side (events, fetch progress) goes to the page API's __ovDeliver.
'use strict';
const webview = window.chrome && window.chrome.webview;
if (webview) {
  const waiting = new Map();  // number -> resolve of the message's promise
  let next = 1;
  webview.addEventListener('message', (e) => {
    let msg;
    try { msg = JSON.parse(e.data); } catch (err) { return; }
    if (!msg || typeof msg !== 'object') return;
    if (msg.k === 'answer') {
      const resolve = waiting.get(msg.q);
      if (!resolve) return;
      waiting.delete(msg.q);
      resolve(JSON.stringify(msg.a));
    } else if (typeof window.__ovDeliver === 'function') {
      window.__ovDeliver(msg);
    }
  });
  const ov = Object.freeze({
    postMessage: (m) => new Promise((resolve) => {
      const q = next++;
      waiting.set(q, resolve);
      webview.postMessage(JSON.stringify({ q, m }));
    }),
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ ov }) }),
    writable: false, enumerable: false, configurable: false,
  });
}
