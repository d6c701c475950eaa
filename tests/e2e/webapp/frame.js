// A frame of another origin tries every way to the program's bridge and reports what
// happened. None may work: no script interface, no message handler, no parent document.
(async () => {
  const attempt = (fn) => {
    try {
      const value = fn();
      return value === undefined ? 'undefined' : typeof value === 'object' && value !== null ? 'object' : String(value);
    } catch (error) {
      return 'blocked:' + (error && error.name);
    }
  };
  const findings = {
    ownApi: attempt(() => window.minro),
    ownHandlers: attempt(() => window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.minro),
    parentApi: attempt(() => parent.minro),
    parentDocument: attempt(() => parent.document),
    parentEvent: attempt(() =>
      parent.document.dispatchEvent(new CustomEvent('minro:invoke', {
        detail: '999999 ' + JSON.stringify({ cmd: 'print_page', payload: { printer: 'from-frame' } }),
      }))),
  };
  // The parent is told nothing but that the frame is done.
  let answer = 'none';
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.minro) {
    try {
      answer = await window.webkit.messageHandlers.minro.postMessage('{}');
    } catch (error) {
      answer = 'rejected:' + error;
    }
  }
  findings.directMessage = String(answer);
  await report('frame', { ok: true, value: findings });
  parent.postMessage('frame-done', '*');
})();
