// The page's main-thread CPU time inside each measure, from a light trace kept while the page
// is open: CPU time varies less than wall time when other work shares the machine.

const CATEGORIES = 'toplevel,blink.user_timing,__metadata';

/**
 * Starts tracing the page; `stop()` answers the CPU time (ms) inside each `bench:start`/`bench:end`
 * pair, in order, and as `load` the same for the `bench:load-start`/`bench:load-end` pairs.
 */
export async function traceCpu(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  await cdp.send('Tracing.start', {
    categories: CATEGORIES,
    transferMode: 'ReportEvents',
  });
  return {
    async stop() {
      const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
      await cdp.send('Tracing.end');
      await done;
      await cdp.detach();
      return Object.assign(measuresCpu(events), { load: measuresCpu(events, 'bench:load') });
    },
  };
}

/** Thread time of the renderer main thread's top-level tasks meeting each marked span (`<mark>-start`/`<mark>-end`, or `bench:start`/`bench:end`). */
export function measuresCpu(events, mark = null) {
  const named = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  if (!named) return [];
  const marks = (name) =>
    events
      .filter((e) => e.name === name && e.cat.includes('blink.user_timing'))
      .map((e) => e.ts)
      .sort((a, b) => a - b);
  const starts = marks(mark ? `${mark}-start` : 'bench:start');
  const ends = marks(mark ? `${mark}-end` : 'bench:end');
  const tasks = events
    .filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.pid === named.pid && e.tid === named.tid)
    .sort((a, b) => a.ts - b.ts);
  return starts.map((from, i) => {
    const to = ends[i] ?? Infinity;
    let cpu = 0;
    let end = 0;
    for (const e of tasks) {
      if (e.ts + e.dur <= from || e.ts >= to || e.ts < end) continue; // outside, or nested
      end = e.ts + e.dur;
      cpu += (e.tdur ?? 0) / 1000;
    }
    return cpu;
  });
}
