// Sends one finding of the page to the test server, which keeps it for the test. A load the
// page's own navigation cancels (the program refusing a top-level address at its response
// stops the page's loads in flight) is sent again; a report that arrives twice does no harm.
window.report = async (step, data = {}) => {
  const body = JSON.stringify(Object.assign({ step, page: location.href }, data));
  for (let attempt = 0; attempt < 10; attempt++) {
    try {
      await fetch('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
      return;
    } catch (error) {
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
  }
};

// Runs one call and reports its answer: {ok: true, value} or {ok: false, value: the error}.
window.reportCall = async (step, fn) => {
  try {
    const value = await fn();
    await window.report(step, { ok: true, value: value === undefined ? null : value });
    return value;
  } catch (error) {
    await window.report(step, { ok: false, value: error instanceof Error ? String(error) : error });
    return undefined;
  }
};
