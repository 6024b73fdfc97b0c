// The page's own wakeups while nothing happens, in headless Chromium: every timeout, interval,
// animation frame and idle callback that fires, by where it was made, after the page has settled,
// and the main thread's task and script seconds over that window (Chromium's own counters). Served by
// ui/'s Vite dev server (readable stacks) with the desktop's mail source over web storage.
// node bench/startup/page_timers.mjs [--tour] [--demo] [--notices]   (SETTLE and SPAN in ms: 15000 and 30000;
// 15000 and 60000 read the idle window, 15-75 s)
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../ui");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = await import(require.resolve("vite"));
const { chromium } = require("playwright-core");
const settle = Number(process.env.SETTLE ?? 15000);
const span = Number(process.env.SPAN ?? 30000);
const tour = process.argv.includes("--tour");
// --demo: the browser's demo mailbox (letters and calendar events) instead of the empty profile
const demo = process.argv.includes("--demo");
// --notices: the demonstration server's mailbox with arrival notices and quiet in full screen on
// (set through its test hook, which only a simulated source has)
const notices = process.argv.includes("--notices");

const server = await createServer({
  root: ui,
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0, hmr: false, fs: { strict: false } },
});
await server.listen();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage({
    viewport: { width: 1400, height: 900 },
  });
  await page.addInitScript(() => {
    const fired = (window.__fired = []);
    window.__pelmoraWelcome = "auto"; // the first-run card, as the desktop shows it
    const origin = () =>
      (new Error().stack ?? "")
        .split("\n")
        .slice(3, 5)
        .map((line) =>
          line
            .trim()
            .replace(/^at /, "")
            .replace(/https?:\/\/[^/]+/g, "")
            .replace(/\?[^:)]*/g, ""),
        )
        .join(" < ");
    const wrap = (kind, original) =>
      function (callback, ms, ...rest) {
        const at = origin();
        const counted =
          typeof callback === "function"
            ? function (...args) {
                fired.push({
                  what: `${kind}(${ms ?? ""}) ${at}`,
                  t: performance.now(),
                });
                return callback.apply(this, args);
              }
            : callback;
        return original.call(this, counted, ms, ...rest);
      };
    window.setTimeout = wrap("setTimeout", window.setTimeout);
    window.setInterval = wrap("setInterval", window.setInterval);
    window.requestAnimationFrame = wrap(
      "requestAnimationFrame",
      window.requestAnimationFrame,
    );
    window.requestIdleCallback = wrap(
      "requestIdleCallback",
      window.requestIdleCallback,
    );
  });
  const port = server.httpServer.address().port;
  // the dev server turns each module on first ask: on a busy machine the load takes minutes
  const query = notices ? "?transport=fake" : demo ? "" : "?transport=imap";
  await page.goto(`http://127.0.0.1:${port}/${query}`, {
    timeout: 600000,
  });
  if (notices) {
    await page.waitForFunction(() => !!window.__pelmora?.settings, null, {
      timeout: 600000,
    });
    await page.evaluate(() =>
      window.__pelmora.settings({
        notifyArrivals: true,
        notifyQuietFullscreen: true,
      }),
    );
  }
  if (tour) {
    await page.locator("[data-first-run-tour]").click();
    await page.locator("[data-tour]").waitFor();
  }
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () =>
    Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [
        m.name,
        m.value,
      ]),
    );
  await page.waitForTimeout(settle);
  const from = await page.evaluate(() => performance.now());
  const before = await metrics();
  await page.waitForTimeout(span);
  const after = await metrics();
  const { counts, animations } = await page.evaluate((from) => {
    const counts = {};
    for (const { what, t } of window.__fired)
      if (t >= from && !what.includes("/@vite/"))
        counts[what] = (counts[what] ?? 0) + 1;
    const animations = document
      .getAnimations()
      .filter((a) => a.playState === "running")
      .map(
        (a) =>
          `${a.animationName ?? a.transitionProperty ?? "animation"} on .${String(a.effect?.target?.className ?? "").split(" ")[0]}`,
      );
    return { counts, animations };
  }, from);
  const total = Object.values(counts).reduce((a, b) => a + b, 0);
  console.log(
    `page ${tour ? "with the tour card" : "as it starts"}, ${notices ? "demonstration server, arrival notices on" : demo ? "demo mailbox" : "empty profile"}: ${total} callbacks fired in ${span / 1000} s after ${settle / 1000} s`,
  );
  const spent = (name) => (after[name] - before[name]).toFixed(3);
  const ahead = await page.evaluate(
    () => !!document.querySelector("[data-testid=calendar-page]"),
  );
  console.log(
    `main thread before the window: tasks ${before.TaskDuration.toFixed(3)} s, script ${before.ScriptDuration.toFixed(3)} s; the calendar drawn ahead: ${ahead ? "yes" : "no"}`,
  );
  console.log(
    `main thread in the window: tasks ${spent("TaskDuration")} s, script ${spent("ScriptDuration")} s, layout ${spent("LayoutDuration")} s, style ${spent("RecalcStyleDuration")} s`,
  );
  for (const [what, n] of Object.entries(counts).sort((a, b) => b[1] - a[1]))
    console.log(`${String(n).padStart(6)}  ${what}`);
  console.log(
    `running animations: ${animations.length ? animations.join(", ") : "none"}`,
  );
} finally {
  await browser.close();
  await server.close();
}
