// Sends one finding of the page to the test server, which keeps it for the test.
window.report = (step, data = {}) =>
  fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(Object.assign({ step, page: location.href }, data)),
  }).catch(() => {});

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
