// The process plugin's functions on `minro.process`.
(() => {
  'use strict';
  const api = window.minro;
  if (!api) return;
  const attach = {
    // Ends the program with `code`.
    exit(code = 0) {
      return api.invoke('plugin:process|exit', { code });
    },
    // Starts the program anew (after an update) and ends this one.
    relaunch() {
      return api.invoke('plugin:process|restart', {});
    },
  };
  Object.defineProperty(api, 'process', { value: Object.freeze(attach), enumerable: true });
})();
