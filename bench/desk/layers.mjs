#!/usr/bin/env node
// The settled desk's composited layers, counted by their compositing reasons and the element
// each stands for: `node bench/desk/layers.mjs`; `BENCH_COUNT` sizes the mailbox. Every layer
// is one more piece of work in each frame's layerize and commit, whatever changed.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPageBench } from '../page-bench.mjs';

const bench = await startPageBench(dirname(fileURLToPath(import.meta.url)), {
  esbuild: { jsx: 'automatic' },
});
const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
try {
  const page = await bench.open({ viewport: { width: 1440, height: 900 } });
  await page.evaluate((n) => window.__bench.mount('desk', n), COUNT);
  await page.evaluate(() => window.__bench.settle());
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  let layers = [];
  cdp.on('LayerTree.layerTreeDidChange', (e) => {
    if (e.layers) layers = e.layers;
  });
  await cdp.send('LayerTree.enable');
  // a frame or two for the layer tree to be reported
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.waitForTimeout(300);
  const drawn = await page.evaluate(() => window.__bench.drawn());
  console.log(`messages: ${COUNT}, envelopes drawn: ${drawn}, composited layers: ${layers.length}`);
  const counts = new Map();
  for (const layer of layers) {
    const { compositingReasonIds = [] } = await cdp.send('LayerTree.compositingReasons', { layerId: layer.layerId }).catch(() => ({}));
    let element = '';
    if (layer.backendNodeId) {
      const { node } = await cdp.send('DOM.describeNode', { backendNodeId: layer.backendNodeId }).catch(() => ({}));
      const attrs = node?.attributes ?? [];
      const cls = attrs[attrs.indexOf('class') + 1];
      element = node ? `${node.nodeName.toLowerCase()}${attrs.includes('class') ? `.${cls.split(' ').join('.')}` : ''}` : '';
    }
    const key = `${compositingReasonIds.join(', ') || '(none)'}: ${element || '(no element)'}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  for (const [key, n] of [...counts].sort((a, b) => b[1] - a[1])) console.log(`${String(n).padStart(4)}  ${key}`);
} finally {
  await bench.close();
}
