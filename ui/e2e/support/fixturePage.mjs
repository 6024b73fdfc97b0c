// Builds a small page folder of e2e/ with vite and serves it on loopback, once per run.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build, preview } from 'vite';

const served = new Map();

export function serveFixture(root) {
  if (!served.has(root)) {
    served.set(
      root,
      (async () => {
        const outDir = mkdtempSync(join(tmpdir(), 'pelmora-fixture-'));
        await build({ root, configFile: false, logLevel: 'warn', esbuild: { jsx: 'automatic' }, build: { outDir, emptyOutDir: true } });
        const server = await preview({ root, configFile: false, logLevel: 'warn', build: { outDir }, preview: { host: '127.0.0.1', port: 0 } });
        return server.resolvedUrls.local[0];
      })(),
    );
  }
  return served.get(root);
}
