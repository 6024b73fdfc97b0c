// The page's own part of a first paint, in headless Chromium: built pages (a before and an
// after) served from loopback, opened in turn in fresh contexts with the first-run card shown as
// the desktop shows it. For each start: when the main window's frame (the spine) is in the
// document and its frame has been painted, and the main thread's script, style and layout time
// until then (Chromium's own counters, which a busy machine moves far less than wall time).
// node bench/startup/page_first_frame.mjs DIST... (RUNS starts each, default 8)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../ui");
const { chromium } = createRequire(resolve(ui, "package.json"))(
  "playwright-core",
);
const dists = process.argv.slice(2);
const runs = Number(process.env.RUNS ?? 8);
const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

function serve(root) {
  const server = createServer(async (req, res) => {
    const path = new URL(req.url, "http://x").pathname;
    try {
      const body = await readFile(
        join(root, path === "/" ? "index.html" : path),
      );
      res.writeHead(200, {
        "content-type": types[extname(path || ".html")] ?? "text/html",
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

const servers = await Promise.all(dists.map(serve));
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
const results = dists.map(() => []);
try {
  for (let round = 0; round < runs; round++) {
    for (const [i, server] of servers.entries()) {
      const context = await browser.newContext({
        viewport: { width: 1400, height: 900 },
      });
      const page = await context.newPage();
      await page.addInitScript(() => {
        window.__pelmoraWelcome = "auto";
        new MutationObserver((_, observer) => {
          if (!document.querySelector("[data-app-spine]")) return;
          observer.disconnect();
          window.__framed = performance.now();
          requestAnimationFrame(() =>
            setTimeout(() => (window.__painted = performance.now()), 0),
          );
        }).observe(document, { childList: true, subtree: true });
      });
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForFunction(() => window.__painted !== undefined, null, {
        timeout: 30000,
      });
      const { metrics } = await cdp.send("Performance.getMetrics");
      const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
      const t = await page.evaluate(() => ({
        framed: window.__framed,
        painted: window.__painted,
      }));
      results[i].push({
        ...t,
        busy:
          (m.ScriptDuration + m.RecalcStyleDuration + m.LayoutDuration) * 1000,
        task: m.TaskDuration * 1000,
      });
      await context.close();
    }
  }
} finally {
  await browser.close();
  servers.forEach((s) => s.close());
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(
  "| page | frame in the document (ms) | its frame painted (ms) | script+style+layout (ms) | main-thread tasks (ms) |",
);
console.log("|---|---:|---:|---:|---:|");
dists.forEach((dist, i) => {
  const r = results[i];
  const col = (k) =>
    `${median(r.map((x) => x[k])).toFixed(0)} [${Math.min(...r.map((x) => x[k])).toFixed(0)}-${Math.max(...r.map((x) => x[k])).toFixed(0)}]`;
  console.log(
    `| ${dist} | ${col("framed")} | ${col("painted")} | ${col("busy")} | ${col("task")} |`,
  );
});
