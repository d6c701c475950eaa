// The updater plugin's functions on `minro.updater`. Download progress arrives on a
// channel as {event: "Started" | "Progress" | "Finished", data}.
(() => {
  'use strict';
  const api = window.minro;
  if (!api) return;
  const invoke = (command, args) => api.invoke('plugin:updater|' + command, args);
  const progress = (onEvent) => new api.Channel(onEvent || (() => {}));
  const attach = {
    // Resolves with the available update's metadata, or null when there is none.
    check(options = {}) {
      return invoke('check', options);
    },
    download(onEvent, options = {}) {
      return invoke('download', Object.assign({}, options, { onEvent: progress(onEvent) }));
    },
    install(options = {}) {
      return invoke('install', options);
    },
    downloadAndInstall(onEvent, options = {}) {
      return invoke('download_and_install', Object.assign({}, options, { onEvent: progress(onEvent) }));
    },
  };
  Object.defineProperty(api, 'updater', { value: Object.freeze(attach), enumerable: true });
})();
