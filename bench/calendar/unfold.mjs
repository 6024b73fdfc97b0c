#!/usr/bin/env node
// Unfolding alone: the month's and the week's occurrences of the bench's 5,000 events (200 series)
// in a fresh Chromium page each time (the code cold, as on a first draw), then grouped by day.
// Other trees given as arguments (checkouts with ui/node_modules) run in the same browser,
// alternated with this one: `node bench/calendar/unfold.mjs /path/to/old/tree`.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, ui } from "../page-bench.mjs";

const require = createRequire(resolve(ui, "package.json"));
const esbuild = require("esbuild");
const { chromium } = require("playwright-core");
const RUNS = Number(process.env.BENCH_RUNS ?? 15);
const here = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const trees = [here, ...process.argv.slice(2).map((p) => resolve(p))];

// the page's module, bundled from each tree: the events are made before the clock starts
const entry = (tree) => `
import { occurrencesIn } from '${tree}/ui/calendar/page/useOccurrences';
import { viewWindow } from '${tree}/ui/model/calendarLayout';
import { dayGroups } from '${tree}/ui/calendar/page/dayGroups';
import { benchEvents } from '${here}/ui/calendar/bench/calendarEvents';
const NOW = new Date(2026, 2, 18, 10, 30);
window.run = (mode) => {
  const events = benchEvents();
  // the program's events are long-lived: the garbage of making them is not the unfolding's
  window.gc?.();
  const w = viewWindow(mode, NOW, NOW, 1, NOW);
  const t0 = performance.now();
  const items = occurrencesIn(events, '', w.from, w.to);
  const t1 = performance.now();
  dayGroups(items);
  return { unfold: t1 - t0, group: performance.now() - t1, count: items.length };
};`;

const dir = mkdtempSync(join(tmpdir(), "calendar-unfold-"));
const code = [];
try {
  for (const [i, tree] of trees.entries()) {
    writeFileSync(join(dir, `entry${i}.ts`), entry(tree));
    const out = await esbuild.build({
      entryPoints: [join(dir, `entry${i}.ts`)],
      bundle: true,
      write: false,
      format: "iife",
      minify: true,
    });
    code.push(out.outputFiles[0].text);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--js-flags=--expose-gc"],
});
try {
  console.log(
    `cold unfolding in a fresh page, medians of ${RUNS} (ms): unfold, then group by day`,
  );
  for (const mode of ["month", "week"]) {
    const figures = trees.map(() => ({ unfold: [], group: [], count: 0 }));
    for (let run = 0; run < RUNS; run++) {
      // the order turns each run, so no tree always goes first
      const order = trees.map((_, i) => (i + run) % trees.length);
      for (const i of order) {
        const context = await browser.newContext({
          timezoneId: "Europe/Madrid",
        });
        const page = await context.newPage();
        await page.setContent("<!doctype html><body></body>");
        await page.addScriptTag({ content: code[i] });
        const r = await page.evaluate((m) => window.run(m), mode);
        figures[i].unfold.push(r.unfold);
        figures[i].group.push(r.group);
        figures[i].count = r.count;
        await context.close();
      }
    }
    trees.forEach((tree, i) => {
      const f = figures[i];
      console.log(
        `${mode.padEnd(6)} ${median(f.unfold).toFixed(1)} + ${median(f.group).toFixed(1)} (${f.count} occurrences) ${tree}`,
      );
    });
  }
} finally {
  await browser.close();
}
