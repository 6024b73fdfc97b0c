// The measures taken after the desk's mount, in the order the desk benches take them, each on a
// settled page (the second selection clears the first and is not a measure).
export async function afterMount(page, selectCount) {
  const settle = () => page.evaluate(() => window.__bench.settle());
  // BENCH_TWO_FRAMES=1: timed to two frames after the change, as before (see the README)
  if (process.env.BENCH_TWO_FRAMES === "1") await page.evaluate(() => window.__bench.timeToTwoFrames());
  const select = await page.evaluate((n) => window.__bench.select(n), selectCount);
  await settle();
  await page.evaluate(() => window.__bench.select(0));
  await settle();
  const markOne = await page.evaluate(() => window.__bench.markOne());
  await settle();
  const palette = await page.evaluate(() => window.__bench.palette());
  await settle();
  const arrive = await page.evaluate(() => window.__bench.arrive());
  return { select, markOne, palette, arrive };
}
