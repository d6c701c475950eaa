// Drives the program's script interface and reports every answer, then moves on to a page
// on a subdomain, unless the server says to stay (a demonstration run).
(async () => {
  const log = (text) => { document.getElementById('log').textContent += text + '\n'; };
  const api = window.minro;
  const hosts = await (await fetch('/hosts.json')).json();
  await report('loaded', {
    hasApi: !!api,
    plugins: api ? ['globalShortcut', 'process', 'updater'].filter((name) => !!api[name]) : [],
    hasWebkit: typeof window.webkit,
    userAgent: navigator.userAgent,
  });
  if (!api) return;

  const shown = (list) => {
    document.getElementById('printers').textContent = Array.isArray(list) ? list.map((p) => p.name).join(', ') : String(list);
  };
  let eventSeen;
  const firstEvent = new Promise((resolve) => { eventSeen = resolve; });
  await reportCall('listen', () =>
    api.event.listen('printers', (event) => {
      shown(event.payload);
      // Other changes (the PDF printer busy with its own job) come too: the test waits for
      // the list that holds the printer it adds.
      const changed = Array.isArray(event.payload) && event.payload.some((p) => p.id === 'minro-e2e-second');
      report('event', { ok: true, value: event.payload }).then(() => { if (changed) eventSeen(); });
    }).then((stop) => typeof stop));

  shown(await reportCall('printers', () => api.invoke('printers')));
  await reportCall('print_missing', () => api.invoke('print_page', { printer: 'no-such-printer' }));
  await reportCall('print_pdf', () => api.invoke('print_page', { printer: hosts.printer }));
  await reportCall('not_granted', () => api.invoke('plugin:process|exit', { code: 3 }));
  await reportCall('emit_refused', () => api.event.emit('printers', []));

  // Window commands, each question right after the operation.
  const win = api.window.getCurrentWindow();
  await reportCall('fullscreen_before', () => win.isFullscreen());
  await reportCall('fullscreen_set', () => win.setFullscreen(true));
  await reportCall('fullscreen_after', () => win.isFullscreen());
  await reportCall('fullscreen_unset', () => win.setFullscreen(false));
  await reportCall('fullscreen_restored', () => win.isFullscreen());
  await reportCall('outer_size', () => win.outerSize());
  log('commands done');

  // A frame from another origin that is allowed to be shown: it must not reach the bridge.
  await new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.src = `https://${hosts.site}/frame.html`;
    window.addEventListener('message', (event) => {
      if (event.data === 'frame-done') resolve();
    });
    setTimeout(resolve, 10000);
    document.getElementById('frame').appendChild(frame);
  });
  await report('frame_finished');

  // The test changes the printer list; its event comes before the page moves on.
  await Promise.race([firstEvent, new Promise((resolve) => setTimeout(resolve, 60000))]);

  if (!hosts.stay) location.href = `https://${hosts.sub}/sub.html`;
})();
