// The page bridge. Runs in its own script world, in the top frame only, at document start:
// the page's world cannot see or change anything here. The page's script interface talks
// to it through DOM events on the document, which carry JSON text only.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.minro;
  // WebKitGTK runs this script in the windows the page opens too; they are not the program's.
  if (!handler || window.opener) return;
  const doc = document;
  const dispatch = (type, detail) => doc.dispatchEvent(new CustomEvent(type, { detail }));

  // Calls wait until the program arms this document, which it does for each document its own
  // window commits: a page opened without an opener runs this script as well, and never is.
  let armed = globalThis.__minroArmed === true;
  const waiting = [];
  const send = (message, answer) =>
    handler.postMessage(message).then(
      (text) => answer(typeof text === 'string' ? text : '0"invalid answer"'),
      (error) => answer('0' + JSON.stringify(String((error && error.message) || error))));

  // A call is "ID CALL-JSON"; its answer goes back as "ID " + the native answer.
  doc.addEventListener('minro:invoke', (event) => {
    const call = event.detail;
    if (typeof call !== 'string') return;
    const space = call.indexOf(' ');
    if (space <= 0) return;
    const id = call.slice(0, space);
    const answer = (text) => dispatch('minro:answer', id + ' ' + text);
    // The location is read here, in this world, at the moment of the call; a URL never
    // holds a line break, so the native side finds where the page's text begins.
    const message = location.href + '\n' + call.slice(space + 1);
    if (armed) send(message, answer);
    else waiting.push(() => send(message, answer));
  });

  globalThis.__minroBridge = Object.freeze({
    arm() {
      if (armed) return;
      armed = true;
      waiting.splice(0).forEach((go) => go());
    },
    event(name, payload, handlers) {
      dispatch('minro:event', JSON.stringify({ event: name, payload, handlers }));
    },
    channel(id, payload) {
      dispatch('minro:channel', JSON.stringify({ id, payload }));
    },
  });
})();
