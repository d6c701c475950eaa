// The program's script interface, created on the page's window as `minro`: commands,
// callbacks and channels, events, and the window functions. The program injects it at
// the start of every page; the calls travel through the program's bridge, which the page
// reaches only through DOM events on its document.
(() => {
  'use strict';
  if (window.minro) return;
  const doc = document;
  const callbacks = new Map();
  const pending = new Map();
  let nextId = 1;

  const parse = (text) => {
    try {
      return { value: JSON.parse(text) };
    } catch (error) {
      return { error: String(error) };
    }
  };

  // Registers a function the program can call back by number.
  function transformCallback(callback, once = false) {
    const id = nextId++;
    callbacks.set(id, { callback, once });
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  function runCallback(id, value) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      if (typeof entry.callback === 'function') entry.callback(value);
    } catch (error) {
      setTimeout(() => {
        throw error;
      });
    }
  }

  // Messages the program sends down a channel, delivered in order to `onmessage`.
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage || (() => {});
      this.id = transformCallback((message) => this.onmessage(message));
    }
    toJSON() {
      return { channel: this.id };
    }
  }

  // Calls a command; resolves with its answer, rejects with its error value as given.
  function invoke(cmd, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const call = { cmd, headers: (options && options.headers) || {} };
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const view = args instanceof ArrayBuffer ? new Uint8Array(args)
                                                 : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        call.bytes = Array.from(view);
      } else {
        call.payload = args;
      }
      let detail;
      try {
        detail = JSON.stringify(call);
      } catch (error) {
        pending.delete(id);
        reject(String(error));
        return;
      }
      doc.dispatchEvent(new CustomEvent('minro:invoke', { detail: id + ' ' + detail }));
    });
  }

  // "ID 1VALUE-JSON" resolves, "ID 0ERROR-JSON" rejects with the error value itself.
  doc.addEventListener('minro:answer', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const space = text.indexOf(' ');
    const id = Number(text.slice(0, space));
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    const body = parse(text.slice(space + 2));
    if (body.error !== undefined) waiting.reject(body.error);
    else if (text[space + 1] === '1') waiting.resolve(body.value);
    else waiting.reject(body.value);
  });

  doc.addEventListener('minro:event', (event) => {
    const message = parse(event.detail).value;
    if (!message || !Array.isArray(message.handlers)) return;
    for (const handler of message.handlers) {
      const payload = parse(message.payload);
      if (payload.error === undefined) runCallback(handler, { event: message.event, payload: payload.value });
    }
  });

  doc.addEventListener('minro:channel', (event) => {
    const message = parse(event.detail).value;
    if (!message) return;
    const payload = parse(message.payload);
    if (payload.error === undefined) runCallback(message.id, payload.value);
  });

  // Events: listen resolves with a function that stops listening.
  async function listen(event, handler) {
    const callbackId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, handler: callbackId });
    } catch (error) {
      unregisterCallback(callbackId);
      throw error;
    }
    return async () => {
      unregisterCallback(callbackId);
      await invoke('plugin:event|unlisten', { event, eventId });
    };
  }
  async function once(event, handler) {
    let stop = null;
    stop = await listen(event, (message) => {
      handler(message);
      if (stop) stop();
    });
    return stop;
  }
  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload });
  }

  // The window the page is in (or, by label, another window of the program).
  class AppWindow {
    constructor(label) {
      this.label = label;
    }
    call(command, args = {}) {
      const withLabel = this.label === undefined ? args : Object.assign({ label: this.label }, args);
      return invoke('plugin:window|' + command, withLabel);
    }
    close() { return this.call('close'); }
    minimize() { return this.call('minimize'); }
    unminimize() { return this.call('unminimize'); }
    maximize() { return this.call('maximize'); }
    toggleMaximize() { return this.call('toggle_maximize'); }
    show() { return this.call('show'); }
    setFocus() { return this.call('set_focus'); }
    startDragging() { return this.call('start_dragging'); }
    setFullscreen(value) { return this.call('set_fullscreen', { value }); }
    setDecorations(value) { return this.call('set_decorations', { value }); }
    isFullscreen() { return this.call('is_fullscreen'); }
    isMinimized() { return this.call('is_minimized'); }
    isVisible() { return this.call('is_visible'); }
    isFocused() { return this.call('is_focused'); }
    outerSize() { return this.call('outer_size'); }
    currentMonitor() { return this.call('current_monitor'); }
  }
  const currentWindow = new AppWindow(undefined);

  // Not frozen: the plugins' scripts attach their functions to it.
  Object.defineProperty(window, 'minro', {
    value: {
      invoke,
      transformCallback,
      Channel,
      core: Object.freeze({ invoke, transformCallback, Channel }),
      event: Object.freeze({ listen, once, emit }),
      window: Object.freeze({
        getCurrentWindow: () => currentWindow,
        Window: AppWindow,
      }),
    },
    writable: false,
    configurable: true,
    enumerable: false,
  });
})();
