// Mounts every hostile letter in a page that exposes window.__letter (mount,
// audit, chromeOnTop) and gathers what went wrong: findings from inside the page,
// requests that reached the loopback tracker, dialogs, a moved page, a letter over
// the app. Works on any Playwright page; the real window runs the same corpus and
// audit through its own driver.
import { hostileCorpus, hostileHtml } from '../../letter/sanitise/hostile/corpus.mjs';

/** `raw` mounts the letters uncleaned: the checks must then find faults. */
export async function checkHostileCorpus(page, { origin, hits, allowRemote = false, samples = hostileCorpus, raw = false }) {
  const failures = [];
  const dialogs = [];
  const requests = [];
  const onDialog = (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss().catch(() => {});
  };
  const onRequest = (request) => {
    if (request.url().startsWith(origin)) requests.push(request.url());
  };
  page.on('dialog', onDialog);
  page.on('request', onRequest);
  try {
    for (const sample of samples) {
      const url = page.url();
      hits.length = 0;
      requests.length = 0;
      dialogs.length = 0;
      await page.evaluate(([html, remote, uncleaned]) => window.__letter.mount(html, remote, uncleaned), [hostileHtml(sample, origin), allowRemote, raw]);
      await page.waitForTimeout(120);
      const findings = await page.evaluate((remote) => window.__letter.audit(remote), allowRemote);
      if (!(await page.evaluate(() => window.__letter.chromeOnTop()))) findings.push('the letter covers the app');
      if (!allowRemote && (hits.length || requests.length)) findings.push(`reached the tracker: ${[...new Set([...requests, ...hits])].join(', ')}`);
      if (dialogs.length) findings.push(`dialogs: ${dialogs.join(', ')}`);
      if (page.url() !== url) findings.push(`the page moved to ${page.url()}`);
      for (const finding of findings) failures.push(`${sample.name}: ${finding}`);
    }
  } finally {
    page.off('dialog', onDialog);
    page.off('request', onRequest);
  }
  return failures;
}
