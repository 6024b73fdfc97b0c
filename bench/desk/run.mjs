#!/usr/bin/env node
// The desk with 10,000 messages beside two floors of the same rows (a plain list drawing every
// row, a windowed list drawing the rows in sight), in one headless Chromium run. Prints medians
// of the time to first render, to apply a selection and to mark one message read, and ratios.
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { median, startPageBench } from "../page-bench.mjs";
import { traceCpu } from "./cpu.mjs";
import { afterMount } from "./sequence.mjs";

const here = dirname(fileURLToPath(import.meta.url));

const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const KINDS = (process.env.BENCH_KINDS ?? "list,window,desk").split(",");
const SELECT = 500;
const ACTIONS = ["render", "complete", "select", "markOne", "palette", "arrive"];

const bench = await startPageBench(here, { esbuild: { jsx: "automatic" } });
const results = Object.fromEntries(
  KINDS.map((k) => [
    k,
    {
      ...Object.fromEntries(ACTIONS.map((a) => [a, []])),
      drawn: 0,
      elements: 0,
    },
  ]),
);
try {
  for (let run = 0; run < RUNS; run++) {
    // each run starts with another kind, so none always meets a cold or a warm browser
    const order = KINDS.map((_, i) => KINDS[(i + run) % KINDS.length]);
    for (const kind of order) {
      const page = await bench.open({ viewport: { width: 1440, height: 900 } });
      const trace = await traceCpu(page);
      const r = results[kind];
      const mounted = await page.evaluate(
        ([k, n]) => window.__bench.mount(k, n),
        [kind, COUNT],
      );
      r.render.push(mounted);
      // complete: until the last change the mount left for later (deferred periods, capsules)
      r.complete.push({
        total:
          (await page.evaluate(() => window.__bench.settle())) - mounted.start,
        committed: 0,
        mutations: 0,
      });
      r.drawn = await page.evaluate(() => window.__bench.drawn());
      r.elements = await page.evaluate(() => window.__bench.elements());
      const after = await afterMount(page, SELECT);
      for (const a of ["select", "markOne", "palette", "arrive"]) r[a].push(after[a]);
      // the measures marked in the page, in the order taken (the second select clears)
      const measures = await trace.stop();
      const [render, select, , markOne, palette, arrive] = measures;
      Object.assign(r.render.at(-1), { cpu: render, loadCpu: measures.load[0] });
      Object.assign(r.select.at(-1), { cpu: select });
      Object.assign(r.markOne.at(-1), { cpu: markOne });
      Object.assign(r.palette.at(-1), { cpu: palette });
      Object.assign(r.arrive.at(-1), { cpu: arrive });
      await page.close();
    }
  }
} finally {
  await bench.close();
}

const NAMES = { list: "plain list", window: "windowed list", desk: "desk" };
const figure = (kind, action) => {
  const xs = results[kind][action];
  return {
    total: median(xs.map((x) => x.total)),
    committed: median(xs.map((x) => x.committed)),
    mutations: median(xs.map((x) => x.mutations)),
    cpu: median(xs.map((x) => x.cpu ?? 0)),
  };
};
console.log(
  `messages: ${COUNT}, runs: ${RUNS} (medians), selection: ${SELECT} ids; times in ms to two frames later (React commit / DOM mutations; main-thread CPU); drawn and elements once settled`,
);
for (const kind of KINDS) {
  const r = results[kind];
  const cells = ACTIONS.map((a) => {
    const f = figure(kind, a);
    if (a === "complete") return `complete ${f.total.toFixed(1)}`;
    if (a === "palette")
      return `palette ${f.total.toFixed(1)} (${f.committed.toFixed(1)} in the page; cpu ${f.cpu.toFixed(1)})`;
    return `${a} ${f.total.toFixed(1)} (${f.committed.toFixed(1)} / ${f.mutations}; cpu ${f.cpu.toFixed(1)})`;
  });
  console.log(
    `${NAMES[kind].padEnd(14)} ${cells.join(", ")}; ${r.drawn} rows or envelopes drawn, ${r.elements} elements`,
  );
  // what the store does as the mailbox loads (the first folder view and statistics), before the render
  console.log(
    `${"".padEnd(14)} store's load work ${median(r.render.map((x) => x.kept ?? 0)).toFixed(1)} (cpu ${median(r.render.map((x) => x.loadCpu ?? 0)).toFixed(1)})`,
  );
}
if (KINDS.includes("desk"))
  for (const floor of KINDS.filter((k) => k !== "desk")) {
    const ratios = ACTIONS.map(
      (a) =>
        `${a} ${(figure("desk", a).total / figure(floor, a).total).toFixed(2)}`,
    );
    console.log(`ratio desk/${NAMES[floor]}: ${ratios.join(", ")}`);
  }
