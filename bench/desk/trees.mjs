#!/usr/bin/env node
// The desk's measures in trees of the repository taken in turns in one run, so each meets the
// same load: `node bench/desk/trees.mjs /path/to/old /path/to/new` (this tree when none is
// given). Each tree's bench page is built from its own ui/; the measures are those of run.mjs
// (desk only), medians of `BENCH_RUNS` fresh pages per tree, wall and main-thread CPU time; a
// change timed from a frame's start shows in how many pages the next frame came on time.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, startPageBench } from "../page-bench.mjs";
import { traceCpu } from "./cpu.mjs";
import { afterMount } from "./sequence.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const ACTIONS = ["render", "select", "markOne", "palette", "arrive"];
const trees =
  process.argv.length > 2
    ? process.argv.slice(2).map((t) => resolve(t))
    : [resolve(here, "../..")];

const benches = [];
try {
  for (const tree of trees)
    benches.push(
      await startPageBench(resolve(tree, "bench/desk"), {
        esbuild: { jsx: "automatic" },
      }),
    );
  const results = trees.map(() =>
    Object.fromEntries(ACTIONS.map((a) => [a, []])),
  );
  for (let run = 0; run < RUNS; run++) {
    // each run starts with another tree, so none always goes first
    for (let k = 0; k < trees.length; k++) {
      const i = (k + run) % trees.length;
      const page = await benches[i].open({
        viewport: { width: 1440, height: 900 },
      });
      const trace = await traceCpu(page);
      const r = results[i];
      r.render.push(
        await page.evaluate((n) => window.__bench.mount("desk", n), COUNT),
      );
      await page.evaluate(() => window.__bench.settle());
      const after = await afterMount(page, 500);
      for (const a of ["select", "markOne", "palette", "arrive"]) r[a].push(after[a]);
      const [render, select, , markOne, palette, arrive] = await trace.stop();
      const cpu = { render, select, markOne, palette, arrive };
      for (const a of ACTIONS) r[a].at(-1).cpu = cpu[a];
      await page.close();
    }
  }
  console.log(
    `messages: ${COUNT}, runs: ${RUNS} per tree, taken in turns (medians; ms wall / main-thread CPU)`,
  );
  const figure = (r, a, key) => median(r[a].map((x) => x[key] ?? 0));
  trees.forEach((tree, i) => {
    const cells = ACTIONS.map((a) => {
      const xs = results[i][a];
      // the changes timed from a frame's start: in how many pages the next frame came on time
      const onTime =
        xs[0].frames === undefined
          ? ""
          : ` (${xs.filter((x) => x.frames === 1).length}/${xs.length} on time)`;
      return `${a} ${figure(results[i], a, "total").toFixed(1)} / ${figure(results[i], a, "cpu").toFixed(1)}${onTime}`;
    });
    console.log(`${tree}: ${cells.join(", ")}`);
  });
  for (let i = 1; i < trees.length; i++) {
    const ratios = ACTIONS.map(
      (a) =>
        `${a} ${(figure(results[i], a, "total") / figure(results[0], a, "total")).toFixed(2)} / ${(figure(results[i], a, "cpu") / figure(results[0], a, "cpu")).toFixed(2)}`,
    );
    console.log(`ratio ${trees[i]} to ${trees[0]}: ${ratios.join(", ")}`);
  }
} finally {
  for (const b of benches) await b.close();
}
