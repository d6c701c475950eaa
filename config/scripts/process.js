// The process plugin's functions on `minro.process`.
(() => {
  'use strict';
  const api = window.minro;
  if (!api) return;
  const attach = {
    exit(code = 0) {
      return api.invoke('plugin:process|exit', { code });
    },
    relaunch() {
      return api.invoke('plugin:process|restart');
    },
  };
  Object.defineProperty(api, 'process', { value: Object.freeze(attach), enumerable: true });
})();
