// Checks the update feed, downloads the package with progress (refused: the test signs it
// with a key of its own, not the program's), then restarts the program. The page that the
// restarted program loads reports that it is back.
(async () => {
  const api = window.minro;
  const hosts = await (await fetch('/hosts.json')).json();
  if (hosts.reported && hosts.reported.relaunching) {
    await report('relaunched', { hasApi: !!api });
    return;
  }
  await report('loaded', { hasApi: !!api });
  if (!api) return;

  let update = null;
  await reportCall('update_check', async () => {
    update = await api.updater.check();
    return update && {
      version: update.version,
      currentVersion: update.currentVersion,
      date: update.date,
      notes: update.notes,
      handle: typeof update.handle,
    };
  });
  if (!update) return;

  const events = [];
  await reportCall('update_download', () => update.download((event) => events.push(event)));
  // Channel messages and the answer travel separately; let the last message arrive.
  for (let i = 0; i < 50 && !(events.length && events[events.length - 1].event === 'Finished'); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await report('update_events', { value: events });

  await report('relaunching');
  await reportCall('relaunch', () => api.process.relaunch());
})();
