// The global-shortcut plugin's functions on `minro.globalShortcut`.
(() => {
  'use strict';
  const api = window.minro;
  if (!api) return;
  const invoke = (command, args) => api.invoke('plugin:global-shortcut|' + command, args);
  const list = (shortcuts) => (Array.isArray(shortcuts) ? shortcuts : [shortcuts]);
  const attach = {
    // `handler` receives {shortcut, id, state: "Pressed" | "Released"}.
    register(shortcuts, handler) {
      const channel = new api.Channel(handler);
      return invoke('register', { shortcuts: list(shortcuts), handler: channel });
    },
    unregister(shortcuts) {
      return invoke('unregister', { shortcuts: list(shortcuts) });
    },
    unregisterAll() {
      return invoke('unregister_all', {});
    },
    isRegistered(shortcut) {
      return invoke('is_registered', { shortcut });
    },
  };
  Object.defineProperty(api, 'globalShortcut', { value: Object.freeze(attach), enumerable: true });
})();
