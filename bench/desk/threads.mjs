#!/usr/bin/env node
// Where a measure's wall time goes beyond the page's main-thread CPU: every thread's CPU time
// inside the measure (main, compositor, raster workers, the GPU and browser processes), and the
// main thread's idle stretches between its tasks, each with what ended it.
// `node bench/desk/threads.mjs render`; `BENCH_COUNT` sizes the mailbox.
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startPageBench } from "../page-bench.mjs";

const bench = await startPageBench(dirname(fileURLToPath(import.meta.url)), {
  esbuild: { jsx: "automatic" },
});
const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const action = process.argv[2] ?? "render";
const page = await bench.open({ viewport: { width: 1440, height: 900 } });
await page.evaluate((n) => window.__bench.prepare(n), COUNT);
if (action !== "render") {
  await page.evaluate((n) => window.__bench.mount("desk", n), COUNT);
  await page.evaluate(() => window.__bench.settle());
}
const cdp = await page.context().newCDPSession(page);
const events = [];
cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
await cdp.send("Tracing.start", {
  categories:
    "toplevel,devtools.timeline,disabled-by-default-devtools.timeline,blink.user_timing,__metadata,viz,cc,gpu",
  transferMode: "ReportEvents",
});
const run = {
  render: () => page.evaluate((n) => window.__bench.mount("desk", n), COUNT),
  select: () => page.evaluate(() => window.__bench.select(500)),
  markOne: () => page.evaluate(() => window.__bench.markOne()),
  arrive: () => page.evaluate(() => window.__bench.arrive()),
};
const fig = await run[action]();
const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
await cdp.send("Tracing.end");
await done;
await bench.close();

const mark = (n) =>
  events.find((e) => e.name === n && e.cat.includes("blink.user_timing"))?.ts;
const from = mark("bench:start");
const to = mark("bench:end");
const names = new Map();
for (const e of events)
  if (e.ph === "M" && e.name === "thread_name")
    names.set(`${e.pid}:${e.tid}`, e.args.name);
const procs = new Map();
for (const e of events)
  if (e.ph === "M" && e.name === "process_name") procs.set(e.pid, e.args.name);
// top-level tasks per thread: outermost complete events clipped to the measure
const byThread = new Map();
for (const e of events
  .filter((x) => x.ph === "X" && x.dur != null)
  .sort((a, b) => a.ts - b.ts)) {
  const key = `${e.pid}:${e.tid}`;
  const t = byThread.get(key) ?? { end: 0, cpu: 0, wall: 0, tasks: [] };
  byThread.set(key, t);
  if (e.ts < t.end || e.ts + e.dur <= from || e.ts >= to) continue;
  t.end = e.ts + e.dur;
  const share = (Math.min(to, e.ts + e.dur) - Math.max(from, e.ts)) / e.dur;
  t.cpu += ((e.tdur ?? 0) * share) / 1000;
  t.wall += (e.dur * share) / 1000;
  t.tasks.push(e);
}
console.log(
  `${action} (${COUNT}): ${fig.total.toFixed(1)} ms measured, ${((to - from) / 1000).toFixed(1)} ms between the marks`,
);
for (const [key, t] of [...byThread].sort((a, b) => b[1].cpu - a[1].cpu)) {
  if (t.wall < 0.5) continue;
  const pid = Number(key.split(":")[0]);
  // what the thread spent its time on: the events directly inside its tasks, longest first
  const inner = new Map();
  for (const e of t.tasks)
    for (const x of events)
      if (
        x.pid === e.pid &&
        x.tid === e.tid &&
        x.ph === "X" &&
        x !== e &&
        x.ts >= e.ts &&
        x.ts < e.ts + e.dur &&
        x.dur > 200
      )
        inner.set(x.name, (inner.get(x.name) ?? 0) + (x.tdur ?? 0) / 1000);
  const top = [...inner]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 4)
    .map(([n, c]) => `${n} ${c.toFixed(1)}`)
    .join(", ");
  console.log(
    `  ${`${procs.get(pid) ?? pid} / ${names.get(key) ?? key}`.padEnd(50)} cpu ${t.cpu.toFixed(1).padStart(7)}  in tasks ${t.wall.toFixed(1).padStart(7)}  ${top}`,
  );
}
const main = [...byThread].find(
  ([k]) => names.get(k) === "CrRendererMain",
)?.[1];
if (main) {
  console.log(
    "  main thread, task by task (start after the first mark, wall / cpu, name):",
  );
  for (const e of main.tasks) {
    const kids = events.filter(
      (x) =>
        x.pid === e.pid &&
        x.tid === e.tid &&
        x.ph === "X" &&
        x.ts >= e.ts &&
        x.ts < e.ts + e.dur &&
        x !== e &&
        x.dur > 1000,
    );
    const what = [...new Set(kids.map((k) => k.name))].slice(0, 6).join(" ");
    console.log(
      `    ${((e.ts - from) / 1000).toFixed(1).padStart(7)}  ${(e.dur / 1000).toFixed(1).padStart(6)} / ${((e.tdur ?? 0) / 1000).toFixed(1).padStart(6)}  ${what}`,
    );
  }
}
