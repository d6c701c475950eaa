// What a real web application does with frames and windows: embeds from other hosts, frames
// whose address is a telephone number or a mail address, a window opened after an await or
// from a timer, navigations of the top frame by script and through a redirect. Every step is
// reported; the test reads what the desktop's handler was given.
(async () => {
  const hosts = await (await fetch('/hosts.json')).json();
  const app = `https://${hosts.app}`;
  const outside = `https://${hosts.outside}`;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const messages = [];
  window.addEventListener('message', (event) => messages.push(String(event.data)));
  const message = async (text, seconds = 20) => {
    for (let waited = 0; waited < seconds * 1000 && !messages.includes(text); waited += 50) await sleep(50);
    return messages.includes(text);
  };
  await report('frames_loaded', { hasApi: !!window.minro });

  // An embedded player from another host, the same embed reached through a redirect, and
  // frames a page uses for a call or a mail link.
  const frame = (src) => {
    const element = document.createElement('iframe');
    element.src = src;
    document.getElementById('frames').appendChild(element);
  };
  frame(`${outside}/embed.html?via=direct`);
  frame(`${app}/redirect?to=${encodeURIComponent(`${outside}/embed.html?via=redirect`)}`);
  frame('tel:+4930123456');
  frame('mailto:frames@example.net');
  await report('embeds', { direct: await message('embed:direct'), redirect: await message('embed:redirect') });

  // A window opened by script after an await, without a click: a window of its own.
  await sleep(50);
  const popup = window.open(`${app}/popup.html?via=script`);
  const ready = await message('popup:script');
  await report('script_window', { opened: popup !== null, ready, closedBefore: popup ? popup.closed : null });
  if (popup) popup.postMessage('close', '*');
  for (let waited = 0; popup && !popup.closed && waited < 10000; waited += 50) await sleep(50);
  await report('script_window_closed', { closed: popup ? popup.closed : null });

  // Opened without an opener: the new page is no window of the program's either.
  window.open(`${app}/popup.html?via=noopener`, '_blank', 'noopener');

  // From a timer, to an outside host: no window, the address goes to the browser.
  const outsideWindow = await new Promise((resolve) =>
    setTimeout(() => resolve(window.open(`${outside}/from-timer.html`)), 10));
  await report('outside_window', { opened: outsideWindow !== null });

  // The top frame sent to an outside host by script, then through a redirect of one of the
  // application's own addresses: both go to the browser, and this page stays.
  location.href = `${outside}/top-navigation.html`;
  await sleep(1500);
  await report('after_top_navigation', { href: location.href });
  location.href = `${app}/redirect?to=${encodeURIComponent(`${outside}/top-redirect.html`)}`;
  await sleep(1500);
  await report('after_top_redirect', { href: location.href });
  // An outside address that cannot be reached goes to the browser all the same.
  location.href = `${outside}:4444/unreachable.html`;
  await sleep(1500);
  await report('after_unreachable', { href: location.href });

  // The test clicks the link to a new window, and the call link, as the user would.
  document.getElementById('new-window').href = `${app}/popup.html?via=link`;
  await report('links_ready');
})();
