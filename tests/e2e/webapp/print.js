// Prints the page through print_page with each paper of the test, one after the other,
// with a pause after each answer in which the test looks at the printer's settings.
(async () => {
  const api = window.minro;
  const hosts = await (await fetch('/hosts.json')).json();
  await report('loaded', { hasApi: !!api });
  if (!api) return;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const steps = [
    ['print_plain', { printer: hosts.printer }],
    ['print_a5', { printer: hosts.printer, paper: [148, 210, 5] }],
    ['print_landscape', { printer: hosts.printer, paper: { widthMm: 297, heightMm: 210, marginMm: 20 } }],
    ['print_custom', { printer: hosts.printer, paper: [120, 250, 5] }],
    ['print_missing', { printer: 'no-such-printer' }],
    ['print_offline', { printer: 'minro-e2e-offline' }],
  ];
  for (const [step, args] of steps) {
    await reportCall(step, () => api.invoke('print_page', args));
    await pause(3000);
  }
  await report('done');
})();
