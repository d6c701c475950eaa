// The updater plugin's functions on `minro.updater`. check() resolves with null when there
// is no newer version, else with an Update whose methods download and install it.
// Download progress goes to the optional `onEvent`: {event: 'Started', data: {contentLength}}
// (null when unknown), {event: 'Progress', data: {chunkLength}} per chunk, {event: 'Finished'}.
(() => {
  'use strict';
  const api = window.minro;
  if (!api) return;
  const invoke = (command, args) => api.invoke('plugin:updater|' + command, args);
  const channel = (onEvent) => (typeof onEvent === 'function' ? new api.Channel(onEvent) : undefined);

  class Update {
    constructor(metadata) {
      this.handle = metadata.handle;
      this.currentVersion = metadata.currentVersion;
      this.version = metadata.version;
      this.date = metadata.date;
      this.notes = metadata.notes;
    }
    download(onEvent) {
      return invoke('download', { handle: this.handle, onEvent: channel(onEvent) });
    }
    install() {
      return invoke('install', { handle: this.handle });
    }
    downloadAndInstall(onEvent) {
      return invoke('download_and_install', { handle: this.handle, onEvent: channel(onEvent) });
    }
  }

  async function check() {
    const metadata = await invoke('check', {});
    return metadata ? new Update(metadata) : null;
  }

  Object.defineProperty(api, 'updater', { value: Object.freeze({ check, Update }), enumerable: true });
})();
