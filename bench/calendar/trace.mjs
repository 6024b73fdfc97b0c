#!/usr/bin/env node
// Chromium's performance trace of each view mounted in a fresh page, opened from the settled mail
// view (which has drawn the calendar ahead in its idle time; the "mail" row is that idle time), switched to the first time and switched to again (and of the floor list): the main thread's busy time and its share per kind of
// work (script, compiling, style, layout, paint). CPU time on one thread swings far less with the
// machine's load than wall time does, so it is the figure to compare between trees. Other trees
// given as arguments (checkouts with ui/node_modules) are traced in the same run, alternated with
// this one, and each gets the median of its ratios to this tree's run beside it (`node
// bench/calendar/trace.mjs /path/to/old/tree`): under load, the paired ratio swings less.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, startPageBench } from "../page-bench.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
// BENCH_FLOOR=0 leaves out the floor lists (shorter runs when only two trees are compared)
const FLOOR = process.env.BENCH_FLOOR !== "0";
// BENCH_VIEWS=week traces one view only
const VIEWS = (process.env.BENCH_VIEWS ?? "month,week").split(",");
// BENCH_CASES=opened traces some of fresh, opened (and the way back to the mail view after it) and
// switch (the last also "again") only; "warm"
// (not by default) mounts the view in a page where it was drawn once before, over new events: its
// code, React and the browser's style and layout warm, the occurrences cold. Fresh minus warm is
// what the cold page costs.
const CASES = (process.env.BENCH_CASES ?? "fresh,opened,switch").split(",");
// BENCH_REMEMBERED=1: the opened and switched pages start as in a later run of the program, with
// the hour grid's width remembered from an earlier one (an hour grid drawn hidden makes its blocks
// ahead for it); by default, as in the first run, nothing is remembered
const REMEMBERED = process.env.BENCH_REMEMBERED === "1";
const WIDTH_KEY = "pelmora.calendar.gridWidth.v1";
const trees = [
  here,
  ...process.argv.slice(2).map((p) => resolve(p, "bench/calendar")),
];
const benches = [];
const KINDS = {
  FunctionCall: "script",
  EvaluateScript: "script",
  TimerFire: "script",
  FireAnimationFrame: "script",
  EventDispatch: "script",
  "v8.run": "script",
  "v8.callFunction": "script",
  "v8.compile": "compile",
  "v8.compileModule": "compile",
  "V8.CompileCode": "compile",
  // a function's first call compiles it (lazy compilation): parsing, bytecode and its finishing
  "V8.ParseFunction": "compile",
  "V8.CompileIgnition": "compile",
  "V8.CompileIgnitionFinalization": "compile",
  UpdateLayoutTree: "style",
  RecalculateStyles: "style",
  Layout: "layout",
  PrePaint: "paint",
  Paint: "paint",
  Layerize: "paint",
  UpdateLayer: "paint",
  CompositeLayers: "paint",
  MajorGC: "gc",
  MinorGC: "gc",
};
const TASK = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);

async function traced(page, run) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (e) => events.push(...e.value));
  const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
  await cdp.send("Tracing.start", {
    categories:
      "toplevel,devtools.timeline,v8,disabled-by-default-v8.compile,disabled-by-default-devtools.timeline",
    transferMode: "ReportEvents",
  });
  const figure = await run();
  await cdp.send("Tracing.end");
  await done;
  await cdp.detach();
  // the renderer's main thread: the one that ran the most script
  const byThread = new Map();
  for (const e of events)
    if (e.ph === "X" && e.name === "FunctionCall")
      byThread.set(
        `${e.pid}:${e.tid}`,
        (byThread.get(`${e.pid}:${e.tid}`) ?? 0) + (e.dur ?? 0),
      );
  const thread = [...byThread].sort((a, b) => b[1] - a[1])[0]?.[0];
  const mine = events
    .filter((x) => x.ph === "X" && `${x.pid}:${x.tid}` === thread)
    .sort((a, b) => a.ts - b.ts);
  const drawnAt =
    events.find(
      (x) =>
        x.name === "TimeStamp" && x.args?.data?.message === "calendar-drawn",
    )?.ts ?? Infinity;
  const totals = { busy: 0, cpu: 0, drawn: 0 };
  // only outermost events of each kind count, so nested ones are not added twice
  const open = [];
  let taskEnd = -1;
  for (const e of mine) {
    if (TASK.has(e.name)) {
      if (e.ts >= taskEnd) {
        totals.busy += e.dur / 1000;
        totals.cpu += (e.tdur ?? e.dur) / 1000;
        if (e.ts < drawnAt) totals.drawn += (e.tdur ?? e.dur) / 1000;
        taskEnd = e.ts + e.dur;
      }
      continue;
    }
    const kind = KINDS[e.name];
    if (!kind) continue;
    while (open.length && open[open.length - 1].end <= e.ts) open.pop();
    if (!open.some((o) => o.kind === kind))
      totals[kind] = (totals[kind] ?? 0) + (e.tdur ?? e.dur) / 1000;
    // style and layout asked for by script (a measure read before the frame): "forced"
    if (
      (kind === "style" || kind === "layout") &&
      e.ts < drawnAt &&
      open.some((o) => o.kind === "script") &&
      !open.some((o) => o.kind === "style" || o.kind === "layout")
    )
      totals.forced = (totals.forced ?? 0) + (e.tdur ?? e.dur) / 1000;
    open.push({ kind, end: e.ts + e.dur });
  }
  return { figure, totals };
}

// per row, per tree: the figures of each run in order, so the trees' runs pair up
const rows = new Map();
let tree = 0;
const settled = trees.map(() => []);
const put = (name, figure, totals) => {
  if (!rows.has(name))
    rows.set(
      name,
      trees.map(() => ({ wall: [], parts: {} })),
    );
  const r = rows.get(name)[tree];
  r.wall.push(figure.painted);
  for (const [k, ms] of Object.entries(totals)) (r.parts[k] ??= []).push(ms);
};
const view = {
  viewport: { width: 1440, height: 900 },
  timezoneId: "Europe/Madrid",
  // BENCH_NEXT_FRAME=1: each change in a task of its own, timed until the next frame is drawn
  search: process.env.BENCH_NEXT_FRAME === "1" ? "?next-frame" : "",
};
// the grid's width as this tree's week measures it, remembered by each page that wants it
let width = null;
async function opened(bench) {
  const page = await bench.open(view);
  if (!REMEMBERED) return page;
  if (width === null) {
    await page.evaluate(() => window.__bench.mount("page", "week"));
    width = await page.evaluate((k) => localStorage.getItem(k), WIDTH_KEY);
    if (!width) throw new Error("the week remembered no width");
  }
  await page.evaluate(
    ([k, w]) => localStorage.setItem(k, w),
    [WIDTH_KEY, width],
  );
  await page.reload();
  await page.waitForFunction(() => window.__bench);
  return page;
}

try {
  for (const root of trees)
    benches.push(await startPageBench(root, { esbuild: { jsx: "automatic" } }));
  for (let run = 0; run < RUNS; run++) {
    // each tree in turn, the order reversed every other run
    const order = trees.map((_, i) => i);
    if (run % 2) order.reverse();
    for (const mode of VIEWS)
      for (tree of order) {
        const bench = benches[tree];
        const other = mode === "month" ? "week" : "month";
        for (const kind of !CASES.includes("fresh")
          ? []
          : FLOOR
            ? ["page", "floor"]
            : ["page"]) {
          const page = await bench.open(view);
          // the events are made before the trace starts
          await page.evaluate(() => window.__bench.prepare());
          const { figure, totals } = await traced(page, () =>
            page.evaluate(([k, m]) => window.__bench.mount(k, m), [kind, mode]),
          );
          put(`${mode} ${kind === "page" ? "fresh" : "floor"}`, figure, totals);
          await page.close();
        }
        if (CASES.includes("warm")) {
          const page = await bench.open(view);
          await page.evaluate((m) => window.__bench.mount("page", m), mode);
          // the floor list takes its place; the next mount gets new events, so nothing unfolded is kept
          await page.evaluate((m) => window.__bench.mount("floor", m), mode);
          await page.evaluate(() => window.__bench.quiet());
          await page.evaluate(() => window.__bench.prepare());
          const { figure, totals } = await traced(page, () =>
            page.evaluate((m) => window.__bench.mount("page", m), mode),
          );
          put(`${mode} warm`, figure, totals);
          await page.close();
        }
        // the calendar opened from the settled mail view: React and the theme warm, its own code cold
        if (CASES.includes("opened")) {
          const page = await opened(bench);
          // the mail view until it settles, with the calendar work done ahead in its idle time (the
          // "mail" row: what that costs); how long it was shown before the click, and what was ready
          const mail = await traced(page, () =>
            page.evaluate((m) => window.__bench.openMailView(m), mode),
          );
          const shown = mail.figure;
          if (shown) {
            settled[tree].push(shown);
            put(`${mode} mail`, { painted: shown.settled }, mail.totals);
          }
          await page.evaluate(() => window.__bench.prepare());
          const { figure, totals } = await traced(page, () =>
            page.evaluate((m) => window.__bench.mount("page", m, true), mode),
          );
          put(`${mode} opened`, figure, totals);
          // and back to the mail view, once the calendar's idle work is done
          if (
            await page.evaluate(() => typeof window.__bench.back === "function")
          ) {
            await page.evaluate(() => window.__bench.quiet());
            const back = await traced(page, () =>
              page.evaluate(() => window.__bench.back()),
            );
            put(`${mode} back`, back.figure, back.totals);
          }
          await page.close();
        }
        if (!CASES.includes("switch")) continue;
        const page = await opened(bench);
        await page.evaluate((m) => window.__bench.mount("page", m), other);
        // what the page unfolds ahead in idle time is done before each switch is traced
        await page.evaluate(() => window.__bench.quiet());
        const first = await traced(page, () =>
          page.evaluate((m) => window.__bench.switchTo(m), mode),
        );
        put(`${mode} switch`, first.figure, first.totals);
        await page.evaluate((m) => window.__bench.switchTo(m), other);
        await page.evaluate(() => window.__bench.quiet());
        const again = await traced(page, () =>
          page.evaluate((m) => window.__bench.switchTo(m), mode),
        );
        put(`${mode} again`, again.figure, again.totals);
        await page.close();
      }
  }
} finally {
  for (const bench of benches) await bench.close();
}

console.log(
  `medians of ${RUNS} runs, ms: wall until drawn; the main thread's CPU time (until the frame is drawn, and its busy wall time) and the kinds of work in it`,
);
const ratio = (xs, ys) => median(xs.map((x, i) => x / ys[i])).toFixed(2);
for (const [name, perTree] of rows)
  perTree.forEach((r, i) => {
    // a tree without the case (an older one has no way back) has no figures for it
    if (!r.wall.length)
      return console.log(
        `${name.padEnd(13)} ${resolve(trees[i], "../..")}: not measured`,
      );
    const { busy, cpu, drawn, ...kinds } = r.parts;
    const parts = Object.entries(kinds)
      .map(([k, xs]) => [k, median(xs)])
      .sort((a, b) => b[1] - a[1])
      .map(([k, ms]) => `${k} ${ms.toFixed(1)}`)
      .join(", ");
    console.log(
      `${name.padEnd(13)} wall ${median(r.wall).toFixed(1).padStart(7)}; cpu ${median(cpu).toFixed(1).padStart(7)} (${median(drawn).toFixed(1)} until drawn, busy ${median(busy).toFixed(1)}); ${parts}`,
    );
    if (i > 0 && perTree[0].wall.length) {
      const mine = perTree[0];
      console.log(
        `${"".padEnd(13)} ${resolve(trees[i], "../..")}: ratio to this tree, paired by run: cpu until drawn ${ratio(drawn, mine.parts.drawn)}, wall ${ratio(r.wall, mine.wall)}`,
      );
    }
  });
settled.forEach((xs, i) => {
  if (xs.length)
    console.log(
      `${resolve(trees[i], "../..")}: the mail view shown ${median(xs.map((x) => x.settled)).toFixed(0)} ms (median) before the click; the month ahead ready in ${xs.filter((x) => x.monthAhead).length} of ${xs.length}` +
        (xs.some((x) => "drawnAhead" in x)
          ? `; the calendar drawn ahead in ${xs.filter((x) => x.drawnAhead).length} of ${xs.length}`
          : ""),
    );
});
