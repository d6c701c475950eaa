// The page bridge. Runs in its own script world, in the top frame only, at document start:
// the page's world cannot see or change anything here. The page's script interface talks
// to it through DOM events on the document, which carry JSON text only.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.minro;
  if (!handler) return;
  const doc = document;
  const dispatch = (type, detail) => doc.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(detail) }));
  const answer = (id, text) => dispatch('minro:answer', { id, ok: text[0] === '1', json: text.slice(1) });

  doc.addEventListener('minro:invoke', (event) => {
    const call = event.detail;
    if (typeof call !== 'string') return;
    let id;
    try {
      id = JSON.parse(call).id;
    } catch (_) {
      return;
    }
    // The location is read here, in this world, at the moment of the call.
    handler.postMessage(JSON.stringify({ url: location.href, call })).then(
      (text) => answer(id, typeof text === 'string' ? text : '0"invalid answer"'),
      (error) => answer(id, '0' + JSON.stringify(String((error && error.message) || error))));
  });

  globalThis.__minroBridge = Object.freeze({
    event(name, payload, handlers) {
      dispatch('minro:event', { event: name, payload, handlers });
    },
    channel(id, payload) {
      dispatch('minro:channel', { id, payload });
    },
  });
})();
